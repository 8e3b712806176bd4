#pragma once

// Where line 0's certificate comes from. No key is committed: scripts/make-cert.sh writes one pair into
// build/certs/, and tests make their own in memory.

#include <optional>
#include <string>

#include "loopback/LoopbackServer.h"

namespace velmora::portal {

// The certificate and key (PEM) read from two files; nothing when either cannot be read or is empty.
std::optional<loopback::TlsIdentity> readTlsIdentity(const std::string& certificatePath,
                                                     const std::string& privateKeyPath);

// readTlsIdentity on the files named by VELMORA_PORTAL_CERT and VELMORA_PORTAL_KEY; nothing when either
// variable is unset.
std::optional<loopback::TlsIdentity> tlsIdentityFromEnvironment();

// A fresh self-signed certificate for 127.0.0.1 (EC P-256, valid for a day) and its key, for tests.
// Nothing when OpenSSL fails.
std::optional<loopback::TlsIdentity> makeSelfSignedIdentity();

}  // namespace velmora::portal
