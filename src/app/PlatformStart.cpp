#include "app/PlatformStart.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <memory>

#include <fontconfig/fontconfig.h>

namespace velmora::app {

namespace {

struct PatternFree {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using Pattern = std::unique_ptr<FcPattern, PatternFree>;

// What a user's "sans-serif" is for Chinese as spoken in mainland China, as fontconfig's rules say;
// empty when the best match does not cover the language (it then is merely the nearest font).
std::string chineseSansFamily() {
    const auto* language = reinterpret_cast<const FcChar8*>("zh-cn");
    const Pattern wanted(FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:lang=zh-cn")));
    if (!wanted || FcConfigSubstitute(nullptr, wanted.get(), FcMatchPattern) == FcFalse) {
        return {};
    }
    FcDefaultSubstitute(wanted.get());
    FcResult result = FcResultNoMatch;
    const Pattern match(FcFontMatch(nullptr, wanted.get(), &result));
    FcLangSet* languages = nullptr;
    FcChar8* family = nullptr;
    if (!match || FcPatternGetLangSet(match.get(), FC_LANG, 0, &languages) != FcResultMatch ||
        FcLangSetHasLang(languages, language) != FcLangEqual ||
        FcPatternGetString(match.get(), FC_FAMILY, 0, &family) != FcResultMatch) {
        return {};
    }
    return reinterpret_cast<const char*>(family);
}

}  // namespace

FontconfigStart::FontconfigStart()
    : worker_([this] {
          if (FcInit() == FcTrue) {
              chineseFamily_ = chineseSansFamily();
          }
      }) {
}

FontconfigStart::~FontconfigStart() {
    await();
}

std::string FontconfigStart::await() {
    if (!worker_.joinable()) {
        return {};
    }
    worker_.join();
    return std::move(chineseFamily_);
}

SessionBusStart::SessionBusStart() {
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"))) {
        // The bus's connections are shared: the bridge's own call waits for this one rather than
        // connecting again.
        worker_ = std::thread([] { QDBusConnection::sessionBus(); });
    }
}

SessionBusStart::~SessionBusStart() {
    if (worker_.joinable()) {
        worker_.join();
    }
}

}  // namespace velmora::app
