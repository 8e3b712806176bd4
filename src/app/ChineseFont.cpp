#include "app/ChineseFont.h"

#include <QApplication>
#include <QFont>
#include <QFontInfo>

namespace velmora::app {

void preferChineseFamily(const std::string& family) {
    if (family.empty()) {
        return;
    }
    QFont font = QApplication::font();
    // The family the desktop's font resolves to: Qt's default "Sans Serif" is only a name for it.
    const QString desktop = QFontInfo(font).family();
    const QString chinese = QString::fromStdString(family);
    font.setFamilies(desktop == chinese ? QStringList{chinese} : QStringList{desktop, chinese});
    QApplication::setFont(font);
}

}  // namespace velmora::app
