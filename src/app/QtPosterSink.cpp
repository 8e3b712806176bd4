#include "app/QtPosterSink.h"

#include "app/PictureBox.h"

namespace velmora::app {

QtPosterSink::QtPosterSink(PictureBox* box) : box_(box) {
}

void QtPosterSink::showPoster(const ByteBuffer& image) {
    if (box_ != nullptr) {
        box_->setPicture(
            QByteArray(reinterpret_cast<const char*>(image.data()), static_cast<qsizetype>(image.size())));
    }
}

}  // namespace velmora::app
