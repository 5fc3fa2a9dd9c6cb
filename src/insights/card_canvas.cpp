/*
 * Composes a card image from three layers and saves it as a PNG. Backgrounds, glows and the icon
 * go straight onto the card, while text is drawn twice, once on a text layer and once as a shadow
 * on its own layer. finish() blurs the shadow layer, lays it on the card and puts the text on top,
 * so text stays above all else whatever the order of calls. The file helpers report failure as an
 * empty optional, and writeInBackground() moves the work to a pool thread.
 */
#include "insights/card_canvas.h"

#include "platform/files/whole_file.h"
#include "platform/paths/app_paths.h"
#include "platform/worker/thread_handoff.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPointer>
#include <QRadialGradient>
#include <QSvgRenderer>
#include <QThreadPool>
#include <QtMath>

#include <cmath>

// Outside any namespace: the resource initialiser of a static library must be named here.
static void initBrandResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(brand);
        return true;
    }();
    (void)done;
}

namespace {
const QColor kShadow(0, 0, 0, 110);
constexpr int kShadowDrop = 4;
} // namespace

CardCanvas::CardCanvas(int width, int height)
    : m_w(width)
    , m_h(height)
    , m_card(width, height, QImage::Format_ARGB32_Premultiplied)
    , m_textLayer(width, height, QImage::Format_ARGB32_Premultiplied)
    , m_shadowLayer(width, height, QImage::Format_ARGB32_Premultiplied)
{
    // An opaque start: the card has no see-through areas even if no background is drawn.
    m_card.fill(Qt::black);
    m_textLayer.fill(Qt::transparent);
    m_shadowLayer.fill(Qt::transparent);
    m_image.begin(&m_card);
    m_text.begin(&m_textLayer);
    m_shadow.begin(&m_shadowLayer);
    m_image.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    for (QPainter *p : {&m_text, &m_shadow})
        p->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
}

CardCanvas::~CardCanvas() = default;

QFont CardCanvas::font(double size, QFont::Weight weight, double kern)
{
    QFont f(QStringLiteral("Inter"));
    // Pixel sizes are whole numbers in Qt, so 40.4 becomes 40; the letter spacing below keeps its
    // fraction.
    f.setPixelSize(qRound(size));
    f.setWeight(weight);
    f.setLetterSpacing(QFont::AbsoluteSpacing, kern);
    f.setKerning(true);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// The angle turns counterclockwise from pointing right: 0 runs from left to right, 90 from bottom
// to top.
void CardCanvas::background(double degrees, const QColor &from, const QColor &middle, const QColor &to)
{
    const double a = qDegreesToRadians(degrees);
    const QPointF c(m_w / 2, m_h / 2);
    // Half the card's extent along the gradient's direction, so the end colours fall on the
    // corners. A card of 1000 by 500 gives 250 at 90 degrees and about 530 at 45.
    const double half = (std::abs(std::cos(a)) * m_w + std::abs(std::sin(a)) * m_h) / 2;
    const QPointF dir(std::cos(a), -std::sin(a));
    QLinearGradient bg(c - dir * half, c + dir * half);
    bg.setColorAt(0, from);
    bg.setColorAt(0.5, middle);
    bg.setColorAt(1, to);
    m_image.fillRect(m_card.rect(), bg);
}

void CardCanvas::glow(QPointF centreUp, double radius, const QColor &colour)
{
    QRadialGradient g(QPointF(centreUp.x(), m_h - centreUp.y()), radius);
    // Fades to the same colour at zero alpha. Past the radius the gradient stays clear, so filling
    // the whole card leaves the rest as it was.
    QColor clear = colour;
    clear.setAlphaF(0);
    g.setColorAt(0, colour);
    g.setColorAt(1, clear);
    m_image.fillRect(m_card.rect(), g);
}

void CardCanvas::text(const QString &s, const QFont &f, const QColor &c, double x, double yUp)
{
    const QFontMetricsF m(f);
    // yUp is the distance from the card's bottom edge to the bottom of the text line. With a
    // height of 600, yUp 100 and a descent of 10, the baseline is at 490.
    const double baseline = m_h - yUp - m.descent();
    m_shadow.setFont(f);
    m_shadow.setPen(kShadow);
    m_shadow.drawText(QPointF(x, baseline + kShadowDrop), s);
    m_text.setFont(f);
    m_text.setPen(c);
    m_text.drawText(QPointF(x, baseline), s);
}

void CardCanvas::centred(const QString &s, const QFont &f, const QColor &c, double yUp)
{
    text(s, f, c, (m_w - QFontMetricsF(f).horizontalAdvance(s)) / 2, yUp);
}

void CardCanvas::brand(double yUp, double iconSide, const QColor &c)
{
    const QFont f = font(40, QFont::Bold, -0.8);
    const QString name = QStringLiteral("Velmora");
    const QFontMetricsF m(f);
    const double textX = iconSide + 16;
    // Centres icon, gap and name as one block. On a card 1000 wide, an icon of 60 and a name of
    // 200 start at 362, with the name at 438.
    const double x0 = (m_w - (m.horizontalAdvance(name) + textX)) / 2;
    // The whole icon in its square, without a shadow; an icon that does not load is left out and
    // the name keeps its place.
    initBrandResources();
    QSvgRenderer icon(kBrandIcon);
    if (icon.isValid())
        icon.render(&m_image, QRectF(x0, m_h - yUp - iconSide, iconSide, iconSide));
    text(name, f, c, x0 + textX, yUp + (iconSide - m.height()) / 2);
}

// Unlike text(), takes its rectangle in the usual downward coordinates, and wraps at words.
void CardCanvas::paragraph(const QString &s, const QFont &f, const QColor &c, const QRectF &r)
{
    const int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
    m_shadow.setFont(f);
    m_shadow.setPen(kShadow);
    m_shadow.drawText(r.translated(0, kShadowDrop), flags, s);
    m_text.setFont(f);
    m_text.setPen(c);
    m_text.drawText(r, flags, s);
}

// Can be used once: it closes the painters, so later drawing calls have no effect. The layers'
// painters end before their images are read.
QImage CardCanvas::finish()
{
    m_text.end();
    m_shadow.end();
    // Down and up again: a soft blur of about 18 px for little work.
    const QImage small = m_shadowLayer.scaled(
        m_shadowLayer.width() / 12, m_shadowLayer.height() / 12, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    m_image.drawImage(0, 0, small.scaled(m_shadowLayer.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    m_image.drawImage(0, 0, m_textLayer);
    m_image.end();
    return m_card;
}

namespace CardFiles {

// Empty for a null image or when encoding fails.
std::optional<QByteArray> png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return std::nullopt;
    return bytes;
}

QString safeName(const QString &text)
{
    QString out = text;
    // A slash would be read as a folder boundary: "a/b" becomes "a-b".
    out.replace(QLatin1Char('/'), QLatin1Char('-'));
    out.replace(QChar(u'\0'), QLatin1Char('-'));
    return out;
}

std::optional<QString> saveNew(const QByteArray &data, const QString &folder, const QString &base)
{
    // The second check asks whether the path really is a folder once mkpath() has reported
    // success.
    if (folder.isEmpty() || !QDir().mkpath(folder) || !QFileInfo(folder).isDir())
        return std::nullopt;
    // Created only when absent: a user's file of the same name is never written over.
    const Result<QString> saved = WholeFile::writeNew(folder, safeName(base), QStringLiteral("png"), data);
    if (!saved)
        return std::nullopt;
    return *saved;
}

// The folder is asked for at each save, so a changed choice takes effect at once. Without a
// function the folder is empty and saveNew() refuses it.
Saver into(std::function<QString()> folder)
{
    return [folder = std::move(folder)](const QByteArray &png, const QString &base) {
        return saveNew(png, folder ? folder() : QString(), base);
    };
}

// Unlike saveNew(), this replaces an earlier file of the same name.
std::optional<QString> writePrivate(const QByteArray &data, const QString &fileName)
{
    const auto dir = AppPaths::privateDir(QStringLiteral("cards"));
    if (!dir)
        return std::nullopt;
    const QString path = *dir + QLatin1Char('/') + safeName(fileName);
    if (!WholeFile::replace(path, data))
        return std::nullopt;
    return path;
}

} // namespace CardFiles

// write runs on a pool thread and must not touch widgets. Its result goes to done as it is, so a
// failed write arrives there as an empty optional.
void CardFiles::writeInBackground(QObject *context, std::function<std::optional<QString>()> write,
    std::function<void(const std::optional<QString> &file)> done)
{
    // Turns null if the context is destroyed while the write is still running.
    QPointer<QObject> guard(context);
    ThreadHandoff::queue([](std::function<void()> job) { QThreadPool::globalInstance()->start(std::move(job)); },
        [write = std::move(write), done = std::move(done), guard]() mutable {
            std::optional<QString> file = write();
            ThreadHandoff::deliver(
                QCoreApplication::instance(), guard, [done = std::move(done), file = std::move(file)] { done(file); });
        });
}
