#include "app/QtMenuSink.h"

#include "app/RollerMenu.h"
#include "app/web/WebText.h"

namespace velmora::app {

QtMenuSink::QtMenuSink(RollerMenu* menu) : menu_(menu), poster_(menu) {
}

void QtMenuSink::addItem(const Text& text, int group) {
    QString itemText = gbkToQString(text);
    RollerMenu* menu = menu_;
    poster_.post([menu, itemText = std::move(itemText), group] { menu->addItem(itemText, group); });
}

}  // namespace velmora::app
