#pragma once

#include <QPointer>

#include "scrape/Sinks.h"

namespace velmora::app {

class PictureBox;

// The poster download's bytes, straight into the poster box. Called on the UI thread.
class QtPosterSink : public scrape::PosterSink {
public:
    explicit QtPosterSink(PictureBox* box);

    void showPoster(const ByteBuffer& image) override;

private:
    QPointer<PictureBox> box_;
};

}  // namespace velmora::app
