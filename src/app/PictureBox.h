#pragma once

#include <QByteArray>
#include <QLabel>
#include <QPixmap>

namespace velmora::app {

// Shows a picture given as image-file bytes. Display mode 0 draws it at its own size from the top-left
// corner; mode 1 fits it into the box keeping its aspect ratio, centred.
class PictureBox : public QLabel {
    Q_OBJECT

public:
    enum DisplayMode { Original = 0, FitKeepAspect = 1 };

    explicit PictureBox(QWidget* parent = nullptr);

    // Bytes that do not decode (an empty buffer after a failed download among them) clear the picture.
    void setPicture(const QByteArray& imageFile);
    QByteArray picture() const { return imageFile_; }
    bool hasPicture() const { return !source_.isNull(); }

    void setDisplayMode(int mode);
    int displayMode() const { return mode_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();

    QByteArray imageFile_;
    QPixmap source_;
    int mode_ = Original;
};

}  // namespace velmora::app
