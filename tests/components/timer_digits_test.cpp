#include "components/notch_theme.h"
#include "components/timer_digits.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>

namespace {

const QRectF kZone(4.3, 2.25, 60.4, 26);

QImage draw(const std::function<void(QPainter &)> &paint)
{
    QImage img(90, 30, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(NotchTheme::font(12, QFont::DemiBold));
    p.setPen(Qt::white);
    paint(p);
    return img;
}

// The columns and rows that hold ink.
QRect ink(const QImage &img)
{
    QRect box;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            if (qAlpha(img.pixel(x, y)) > 40)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

} // namespace

// A countdown's digits hold their places: as the later digits change, the first one stays put,
// which proportional digits would not do (a 1 is narrower than an 8).
TEST(TimerDigits, DigitsAreMonospacedSoTheTextKeepsItsPlace)
{
    const TimerDigits digits(NotchTheme::font(12, QFont::DemiBold));
    const std::vector<std::vector<QString>> families = {
        {"10:00", "11:11", "17:47", "18:88", "19:59"},
        {"120:00", "111:11", "108:08"},
        {"1:02:03", "1:11:11", "1:48:59"},
        {"7", "1", "8"},
    };
    for (const auto &family : families) {
        std::optional<int> left;
        for (const QString &text : family) {
            const QImage img = draw([&](QPainter &p) { ASSERT_TRUE(digits.drawRightAligned(p, kZone, text)); });
            const QRect box = ink(img);
            ASSERT_FALSE(box.isEmpty()) << text.toStdString();
            EXPECT_LE(box.right(), int(kZone.right())) << text.toStdString();
            if (family.front().size() > 1 && text.front() == family.front().front()) {
                if (!left)
                    left = box.left();
                EXPECT_EQ(box.left(), *left) << text.toStdString() << " moved its first digit";
            }
        }
    }
    // Proportional figures for contrast: the same texts drawn as plain text do move.
    const QRect ones = ink(draw([](QPainter &p) { p.drawText(kZone, Qt::AlignRight | Qt::AlignVCenter, "11:11"); }));
    const QRect eights = ink(draw([](QPainter &p) { p.drawText(kZone, Qt::AlignRight | Qt::AlignVCenter, "18:88"); }));
    EXPECT_NE(ones.left(), eights.left()) << "the font's own digits are proportional";
}

// The line sits where drawing the text would put it: the same rows of ink.
TEST(TimerDigits, SitsOnTheBaselineOfTheText)
{
    const TimerDigits digits(NotchTheme::font(12, QFont::DemiBold));
    for (const double dy : {0.0, 0.25, 0.5, 0.75}) {
        const QRectF zone = kZone.translated(0, dy);
        for (const QString text : {"88:88", "10:00", "1:02:03"}) {
            const QRect ours = ink(draw([&](QPainter &p) { digits.drawRightAligned(p, zone, text); }));
            const QRect plain
                = ink(draw([&](QPainter &p) { p.drawText(zone, Qt::AlignRight | Qt::AlignVCenter, text); }));
            EXPECT_EQ(ours.top(), plain.top()) << text.toStdString() << " +" << dy;
            EXPECT_EQ(ours.bottom(), plain.bottom()) << text.toStdString() << " +" << dy;
            EXPECT_NEAR(ours.width(), plain.width(), 4) << text.toStdString();
        }
    }
}

TEST(TimerDigits, LeavesOtherTextsToTheCaller)
{
    const TimerDigits digits(NotchTheme::font(12, QFont::DemiBold));
    const QImage blank = draw([](QPainter &) {});
    for (const QString &text :
        {QString(), QStringLiteral("Done"), QStringLiteral("12.5"), QStringLiteral("-0:01"), QStringLiteral("١٢:٣٤")}) {
        const QImage img = draw([&](QPainter &p) { EXPECT_FALSE(digits.drawRightAligned(p, kZone, text)); });
        EXPECT_EQ(img, blank) << text.toStdString() << " drew something";
    }
}
