#pragma once
// The progress animation of the module's status bar: frames drawn from a grey template,
// recoloured after the skin's main colour.
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QVector>

namespace orlinda {

class TProgressAnimation {
public:
    TProgressAnimation();

    // Rebuilds the frames: template pixels of the light grey 192 and the dark grey 128
    // take two shades of the main colour, every other pixel becomes transparent.
    void Recolour(const QColor& main);
    // The two shades for a main colour: first the one for the light grey, then the one
    // for the dark grey.
    static std::pair<QColor, QColor> Shades(const QColor& main);

    int Count() const { return static_cast<int>(frames_.size()); }
    const QPixmap& Frame(int index) const { return frames_[index % frames_.size()]; }
    const QPixmap& Next();

private:
    QVector<QImage> templates_;
    QVector<QPixmap> frames_;
    int current_ = 0;
};

} // namespace orlinda
