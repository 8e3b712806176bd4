/*
 * Puts a script into the frames of a page and talks to it both ways: reports arrive as console
 * lines, commands leave as JavaScript calls. takeConsoleMessage checks a line's prefix, then its
 * document token, then its numbers; a video report that passes updates state_ and makes its sender
 * the target of later commands. send drops commands while there is no target, which is the case
 * before the first accepted report and again after startNewVideo. A seek asked for too early waits
 * in pendingSeek_ and is tried again on each accepted video report.
 */
#include "app/web/PagePlayerControl.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <array>
#include <cmath>

#include "app/FreedMemory.h"
#include "app/QtLog.h"
#include "library/Records.h"

namespace velmora::app {

namespace {

QString randomHex() {
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    QString out;
    for (const quint32 word : words) {
        // Zero padding keeps each word at eight digits (0x1f gives "0000001f"), so the result
        // always has 32.
        out += QStringLiteral("%1").arg(word, 8, 16, QLatin1Char('0'));
    }
    return out;
}

// document_ takes only text that passed here, so no quote or backslash can reach the script text
// that send builds around it.
bool isToken(const QString& text) {
    static const QRegularExpression kToken(QStringLiteral("^[0-9a-f]{32}$"));
    return kToken.match(text).hasMatch();
}

QString scriptSource(const QString& secret) {
    QFile file(QStringLiteral(":/web/PlayerControl.js"));
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(logCategory(base::LogArea::Player), "the player control script is missing");
        return {};
    }
    // The appended parentheses call what the file's text evaluates to, so the file must end in a
    // function expression without a semicolon.
    return QString::fromUtf8(file.readAll()) + QStringLiteral("(\"%1\");").arg(secret);
}

}  // namespace

// prefix_ is built from secret_, so secret_ must stay declared before it in the class.
PagePlayerControl::PagePlayerControl(QWebEnginePage* page)
    : PlayerControl(page),
      page_(page),
      secret_(randomHex()),
      prefix_(QStringLiteral("velmora-player %1 ").arg(secret_)) {
    QWebEngineScript script;
    script.setName(QStringLiteral("velmora-player-control"));
    // send runs its calls in this same world; in another one the script's global would not be
    // found.
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    // Before any page script: the message listener must be the first.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setRunsOnSubFrames(true);
    script.setSourceCode(scriptSource(secret_));
    page_->scripts().insert(script);
}

bool PagePlayerControl::takeConsoleMessage(const QString& message) {
    if (!message.startsWith(prefix_)) {
        return false;
    }
    // Malformed JSON gives an empty object, whose empty token is then turned away below, still as
    // consumed.
    const QJsonObject report =
        QJsonDocument::fromJson(QStringView(message).mid(prefix_.size()).toUtf8()).object();
    const QString document = report.value(QStringLiteral("doc")).toString();
    if (!isToken(document) || retired_.contains(document)) {
        return true;
    }
    // Handled before document_ is set: a frame where the user types does not become the target of
    // commands.
    if (report.contains(QStringLiteral("editing"))) {
        editing_ = report.value(QStringLiteral("editing")).toBool();
        return true;
    }
    if (!report.contains(QStringLiteral("position"))) {
        return true;
    }
    // A page's MediaSource can claim any duration and time (1e308 s): no such video is taken for one,
    // so nothing absurd is recorded, shown or resumed to.
    const double position = report.value(QStringLiteral("position")).toDouble();
    // A missing duration reads as 0, which passes as unknown.
    const double duration = report.value(QStringLiteral("duration")).toDouble();
    if (!library::isSaneSeconds(position) || position < 0 || !library::isSaneSeconds(duration) ||
        duration < 0) {
        if (!refused_.contains(document)) {
            refused_.insert(document);
            qCWarning(logCategory(base::LogArea::Player)).noquote()
                << "refused a video report of position" << position << "s, duration" << duration << "s";
        }
        return true;
    }
    document_ = document;
    state_.event = report.value(QStringLiteral("event")).toString();
    state_.position = position;
    state_.duration = duration;
    state_.paused = report.value(QStringLiteral("paused")).toBool(true);
    state_.ended = report.value(QStringLiteral("ended")).toBool();
    state_.rate = report.value(QStringLiteral("rate")).toDouble(1);
    state_.volume = report.value(QStringLiteral("volume")).toDouble(1);
    state_.readyState = report.value(QStringLiteral("ready")).toInt();
    state_.topFrame = report.value(QStringLiteral("top")).toBool(true);
    // Needs document_ and state_ already updated; resumed is therefore emitted before this
    // report's stateReported.
    applyPendingSeek();
    if (state_.ended) {
        // Playback has stopped, for now or for the evening.
        releaseFreedMemorySoon();
    }
    emit stateReported(state_);
    return true;
}

void PagePlayerControl::startNewVideo() {
    if (!document_.isEmpty()) {
        retired_.insert(document_);
        retiredOrder_.push_back(document_);
        // A document gone long ago reports nothing more; the list stays as long as an evening is.
        if (retiredOrder_.size() > kRetiredKept) {
            // The set and the queue must change together: the 17th retired token pushes the oldest
            // out of both.
            retired_.remove(retiredOrder_.front());
            retiredOrder_.pop_front();
        }
    }
    document_.clear();
    refused_.clear();
    state_ = {};
    pendingSeek_ = -1;
    editing_ = false;
}

void PagePlayerControl::play() {
    send(QStringLiteral("play"));
}

void PagePlayerControl::pause() {
    send(QStringLiteral("pause"));
}

void PagePlayerControl::seek(double seconds) {
    send(QStringLiteral("seek"), seconds);
}

void PagePlayerControl::setRate(double rate) {
    send(QStringLiteral("rate"), rate);
}

// Sent as a difference, not added to state_.position, which may lag: two quick presses of 10 at
// 100 s reach 120, not 110.
void PagePlayerControl::seekBy(double seconds) {
    send(QStringLiteral("seekBy"), seconds);
}

void PagePlayerControl::stepRate(double step) {
    send(QStringLiteral("rateBy"), step);
}

void PagePlayerControl::stepVolume(double step) {
    send(QStringLiteral("volumeBy"), step);
}

void PagePlayerControl::togglePause() {
    send(QStringLiteral("toggle"));
}

// A later call replaces a waiting one; a negative value means none is waiting, while 0 is a real
// target.
void PagePlayerControl::seekWhenReady(double seconds) {
    pendingSeek_ = seconds;
    applyPendingSeek();
}

void PagePlayerControl::applyPendingSeek() {
    // HAVE_METADATA: from here on the element takes a seek.
    if (pendingSeek_ < 0 || document_.isEmpty() || state_.duration <= 0 || state_.readyState < 1) {
        return;
    }
    const double seconds = pendingSeek_;
    // Cleared before the signal, so a seekWhenReady made by a listener is not overwritten.
    pendingSeek_ = -1;
    seek(seconds);
    emit resumed(seconds);
}

// Non-finite values are dropped because their text is no JavaScript number; 17 digits carry a
// double over exactly.
void PagePlayerControl::send(const QString& name, double value) {
    if (document_.isEmpty() || !std::isfinite(value)) {
        return;
    }
    // The token and the name are checked hex and a fixed word; the value is a number.
    page_->runJavaScript(QStringLiteral("globalThis.__velmoraPlayerControl && "
                                        "__velmoraPlayerControl(\"%1\", \"%2\", %3)")
                             .arg(document_, name, QString::number(value, 'g', 17)),
                         QWebEngineScript::ApplicationWorld);
}

}  // namespace velmora::app
