/*
 * Keeps the decoded picture at full size and redraws the label from it whenever the picture, the
 * mode or the widget's size changes.
 */
#include "app/PictureBox.h"

namespace velmora::app {

PictureBox::PictureBox(QWidget* parent) : QLabel(parent) {
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void PictureBox::setPicture(const QByteArray& imageFile) {
    imageFile_ = imageFile;
    source_ = QPixmap();
    if (!imageFile.isEmpty()) {
        source_.loadFromData(imageFile);
    }
    render();
}

void PictureBox::setDisplayMode(int mode) {
    mode_ = mode;
    setAlignment(mode == FitKeepAspect ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignTop);
    render();
}

void PictureBox::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    render();
}

void PictureBox::render() {
    if (source_.isNull()) {
        clear();
        return;
    }
    if (mode_ == FitKeepAspect) {
        // Scaled from source_ each time, so repeated resizes do not add up losses: a 200x100
        // picture in a 100x100 box becomes 100x50.
        setPixmap(source_.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    } else {
        setPixmap(source_);
    }
}

}  // namespace velmora::app
