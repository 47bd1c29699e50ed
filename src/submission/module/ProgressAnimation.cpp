#include "submission/module/ProgressAnimation.h"

#include <QPainter>

#include <algorithm>

namespace orlinda {

namespace {

constexpr int kFrames = 8;
constexpr int kSize = 16;

QImage TemplateFrame(int step)
{
    QImage image(kSize * 6, kSize, QImage::Format_RGB32);
    image.fill(QColor(255, 255, 255));
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    // Eight blocks in a row; the block of this step and its neighbour are dark.
    for (int i = 0; i < kFrames; ++i) {
        const bool dark = i == step || i == (step + kFrames - 1) % kFrames;
        p.setBrush(dark ? QColor(128, 128, 128) : QColor(192, 192, 192));
        p.drawRect(2 + i * 12, 4, 9, 8);
    }
    return image;
}

int Clamp(int v)
{
    return std::clamp(v, 0, 255);
}

} // namespace

TProgressAnimation::TProgressAnimation()
{
    for (int i = 0; i < kFrames; ++i)
        templates_.push_back(TemplateFrame(i));
    Recolour(QColor(0x65, 0x91, 0xcd));
}

std::pair<QColor, QColor> TProgressAnimation::Shades(const QColor& main)
{
    const int r = main.red(), g = main.green(), b = main.blue();
    const bool dark = 76 * r + 150 * g + 30 * b < 100 * 256;
    if (dark)
        return {QColor(Clamp(r + 40), Clamp(g + 40), Clamp(b + 40)), main};
    return {main, QColor(Clamp(r - 40), Clamp(g - 40), Clamp(b - 40))};
}

void TProgressAnimation::Recolour(const QColor& main)
{
    const auto [light, dark] = Shades(main);
    frames_.clear();
    for (const QImage& t : templates_) {
        QImage out(t.size(), QImage::Format_ARGB32);
        for (int y = 0; y < t.height(); ++y) {
            for (int x = 0; x < t.width(); ++x) {
                const QRgb px = t.pixel(x, y);
                if (qRed(px) == 192 && qGreen(px) == 192 && qBlue(px) == 192)
                    out.setPixel(x, y, light.rgb());
                else if (qRed(px) == 128 && qGreen(px) == 128 && qBlue(px) == 128)
                    out.setPixel(x, y, dark.rgb());
                else
                    out.setPixel(x, y, qRgba(0, 0, 0, 0));
            }
        }
        frames_.push_back(QPixmap::fromImage(out));
    }
    current_ = 0;
}

const QPixmap& TProgressAnimation::Next()
{
    current_ = (current_ + 1) % frames_.size();
    return frames_[current_];
}

} // namespace orlinda
