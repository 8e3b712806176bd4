/*
 * Gets a server's certificate and private key as PEM text, either from two files or by generating
 * a pair in memory with OpenSSL. The environment lookup only finds the two paths and hands them to
 * the file reader, which passes the text on without parsing it. Generation builds and signs the
 * certificate, writes both parts to memory BIOs and copies them out as strings. Each route yields
 * both halves or nothing.
 */
#include "sample-portal/TlsIdentityFiles.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace velmora::portal {

namespace {

std::optional<std::string> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream out;
    out << in.rdbuf();
    std::string content = out.str();
    if (content.empty()) {
        return std::nullopt;
    }
    return content;
}

// Copies the bytes out, because the pointer from BIO_get_mem_data belongs to the BIO and dies with
// it.
std::string drain(BIO* bio) {
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return size > 0 ? std::string(data, static_cast<std::size_t>(size)) : std::string();
}

// The certificate is passed as both issuer and subject, which fits only a self-signed one.
bool addExtension(X509* cert, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (ext == nullptr) {
        return false;
    }
    const bool ok = X509_add_ext(cert, ext, -1) == 1;
    // X509_add_ext stores its own copy, so this one is freed whether or not the call succeeded.
    X509_EXTENSION_free(ext);
    return ok;
}

}  // namespace

std::optional<loopback::TlsIdentity> readTlsIdentity(const std::string& certificatePath,
                                                     const std::string& privateKeyPath) {
    auto certificate = readFile(certificatePath);
    auto key = readFile(privateKeyPath);
    if (!certificate || !key) {
        return std::nullopt;
    }
    return loopback::TlsIdentity{std::move(*certificate), std::move(*key)};
}

std::optional<loopback::TlsIdentity> tlsIdentityFromEnvironment() {
    const char* certificate = std::getenv("VELMORA_PORTAL_CERT");
    const char* key = std::getenv("VELMORA_PORTAL_KEY");
    if (certificate == nullptr || key == nullptr) {
        return std::nullopt;
    }
    return readTlsIdentity(certificate, key);
}

std::optional<loopback::TlsIdentity> makeSelfSignedIdentity() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    BIO* certBio = BIO_new(BIO_s_mem());
    BIO* keyBio = BIO_new(BIO_s_mem());
    bool ok = key != nullptr && cert != nullptr && certBio != nullptr && keyBio != nullptr;
    if (ok) {
        // X.509 versions count from zero: 2 means v3, which extensions require.
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        // Starting 60 seconds in the past tolerates a client clock slightly behind.
        X509_gmtime_adj(X509_getm_notBefore(cert), -60);
        X509_gmtime_adj(X509_getm_notAfter(cert), 24L * 60 * 60);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        X509_set_issuer_name(cert, name);
        // Signing comes after the names, key and extensions because the signature covers them; a
        // later change would invalidate it. The first failing step skips the rest.
        ok = X509_set_pubkey(cert, key) == 1 && addExtension(cert, NID_subject_alt_name, "IP:127.0.0.1") &&
             addExtension(cert, NID_basic_constraints, "critical,CA:TRUE") &&
             addExtension(cert, NID_key_usage, "critical,digitalSignature,keyCertSign") &&
             X509_sign(cert, key, EVP_sha256()) > 0 && PEM_write_bio_X509(certBio, cert) == 1 &&
             PEM_write_bio_PrivateKey(keyBio, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    }
    std::optional<loopback::TlsIdentity> identity;
    if (ok) {
        identity = loopback::TlsIdentity{drain(certBio), drain(keyBio)};
    }
    // Reached on failure too: these free functions accept null.
    BIO_free(certBio);
    BIO_free(keyBio);
    X509_free(cert);
    EVP_PKEY_free(key);
    return identity;
}

}  // namespace velmora::portal
