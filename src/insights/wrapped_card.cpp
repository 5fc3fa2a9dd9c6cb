#include "insights/wrapped_card.h"
#include "platform/files/whole_file.h"

#include "platform/paths/app_paths.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QStandardPaths>
#include <QtMath>

#include <cmath>

#include <unistd.h>

namespace WrappedCard {

namespace {

constexpr double W = kWidth;
constexpr double H = kHeight;
const QColor kText = QColor::fromRgbF(0.98f, 0.98f, 0.98f);
const QColor kAccent = QColor::fromRgbF(1.0f, 0.72f, 0.2f);
const QColor kMuted = QColor::fromRgbF(0.72f, 0.74f, 0.82f);
const QColor kViolet = QColor::fromRgbF(0.62f, 0.52f, 1.0f);
const QString kDomain = QStringLiteral("velmora.app");
constexpr int kMaxNumbered = 9999;

QFont cardFont(double size, QFont::Weight weight, double kern)
{
    QFont f(QStringLiteral("Inter"));
    f.setPixelSize(qRound(size));
    f.setWeight(weight);
    f.setLetterSpacing(QFont::AbsoluteSpacing, kern);
    f.setKerning(true);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QColor blend(const QColor &a, const QColor &b, double t)
{
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
        static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
        static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t));
}

// Texts are drawn twice: into the card and into a shadow layer that is blurred underneath.
struct Canvas
{
    QPainter &p;
    QPainter &shadow;

    // A one-line text whose line box has its bottom-left corner at (x, yUp) of the
    // bottom-left-origin layout.
    void text(const QString &s, const QFont &f, const QColor &c, double x, double yUp)
    {
        const QFontMetricsF m(f);
        const double baseline = H - yUp - m.descent();
        for (QPainter *q : {&shadow, &p}) {
            q->setFont(f);
            q->setPen(q == &p ? c : QColor(0, 0, 0, 110));
            q->drawText(QPointF(x, baseline + (q == &p ? 0 : 4)), s);
        }
    }
    void centred(const QString &s, const QFont &f, const QColor &c, double yUp)
    {
        text(s, f, c, (W - QFontMetricsF(f).horizontalAdvance(s)) / 2, yUp);
    }
    // Wrapped, centred paragraph in a rectangle given top-left.
    void paragraph(const QString &s, const QFont &f, const QColor &c, const QRectF &r)
    {
        for (QPainter *q : {&shadow, &p}) {
            q->setFont(f);
            q->setPen(q == &p ? c : QColor(0, 0, 0, 110));
            q->drawText(r.translated(0, q == &p ? 0 : 4), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, s);
        }
    }
};

double paragraphHeight(const QString &s, const QFont &f, double width)
{
    return QFontMetricsF(f).boundingRect(QRectF(0, 0, width, 400), Qt::AlignHCenter | Qt::TextWordWrap, s).height();
}

QImage blurred(const QImage &layer)
{
    // Down and up again: a soft blur of about 18 px for little work.
    const QImage small = layer.scaled(layer.width() / 12, layer.height() / 12, Qt::IgnoreAspectRatio,
        Qt::SmoothTransformation);
    return small.scaled(layer.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QString headline(const WrappedSummary &s)
{
    return s.mostFocusedDay ? QStringLiteral("Your most focused day was ") + *s.mostFocusedDay : s.cursorMilestone();
}

} // namespace

QString tokens(qint64 n)
{
    if (n <= 999)
        return QString::number(n);
    if (n > 999'999'999)
        return QString::asprintf("%.2fB", static_cast<double>(n) / 1e9);
    if (n > 999'999)
        return QString::asprintf("%.1fM", static_cast<double>(n) / 1e6);
    return QString::asprintf("%.0fk", static_cast<double>(n) / 1e3);
}

QList<Tile> tiles(const WrappedSummary &s, const WrappedCardOptions &o)
{
    QList<Tile> out;
    out.append({s.focusHoursText(), QStringLiteral("Focus time")});
    out.append({QString::number(s.focusBlocks),
        s.focusBlocks == 1 ? QStringLiteral("Pomodoro block") : QStringLiteral("Pomodoro blocks")});
    out.append({s.cursorText(), QStringLiteral("Cursor distance")});
    out.append({QString::number(s.meetingsJoined),
        s.meetingsJoined == 1 ? QStringLiteral("Meeting joined") : QStringLiteral("Meetings joined")});
    if (o.showTopApp && s.topApp) {
        const double h = s.topApp->second;
        out.append({s.topApp->first, h >= 1 ? QString::asprintf("Top app · %.0f h", h)
                                             : QString::asprintf("Top app · %.0f min", h * 60)});
    }
    if (o.showAITokens && s.aiTokens >= 1)
        out.append({tokens(s.aiTokens), QStringLiteral("AI agent tokens")});
    if (o.showTopProject && s.topProject)
        out.append({s.topProject->first, QStringLiteral("Top project")});
    return out.mid(0, 8);
}

double headlineDepth(const WrappedSummary &s)
{
    double d = 372 + paragraphHeight(headline(s), cardFont(50, QFont::Bold, -1.0), 920);
    if (s.mostFocusedDay)
        d += 14 + paragraphHeight(s.cursorMilestone(), cardFont(32, QFont::Medium, -0.4), 880);
    return d;
}

QList<QRect> tileRects(int count, double depth)
{
    const int rows = (count + 1) / 2;
    const double grid = rows * kTileHeight + (rows - 1) * 18;
    const double top = depth + 50;
    const double free = (1200 - top - grid) / 2;
    const double gridTop = free >= 0 ? top + free : top;
    QList<QRect> out;
    for (int i = 0; i < count; ++i) {
        const int k = i / 2;
        const double x = i % 2 == 0 ? 80 : 549;
        out.append(QRectF(x, gridTop + k * (kTileHeight + 18), kTileWidth, kTileHeight).toRect());
    }
    return out;
}

QImage make(const WrappedSummary &s, const WrappedCardOptions &o)
{
    QImage img(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::black);
    QImage shadowLayer(img.size(), QImage::Format_ARGB32_Premultiplied);
    shadowLayer.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);

    // Background at 72 degrees (measured upwards from the x axis), then the two glows.
    const double a = qDegreesToRadians(72.0);
    const QPointF c(W / 2, H / 2);
    const double half = (std::abs(std::cos(a)) * W + std::abs(std::sin(a)) * H) / 2;
    QLinearGradient bg(c - QPointF(std::cos(a), -std::sin(a)) * half, c + QPointF(std::cos(a), -std::sin(a)) * half);
    bg.setColorAt(0, QColor::fromRgbF(0.04f, 0.05f, 0.14f));
    bg.setColorAt(0.5, QColor::fromRgbF(0.11f, 0.10f, 0.32f));
    bg.setColorAt(1, QColor::fromRgbF(0.03f, 0.04f, 0.12f));
    p.fillRect(img.rect(), bg);
    const auto glow = [&](QPointF centreUp, double radius, QColor colour, double alpha) {
        QRadialGradient g(QPointF(centreUp.x(), H - centreUp.y()), radius);
        QColor from = colour;
        from.setAlphaF(static_cast<float>(alpha));
        colour.setAlphaF(0);
        g.setColorAt(0, from);
        g.setColorAt(1, colour);
        p.fillRect(img.rect(), g);
    };
    glow({820, 1120}, 620, QColor::fromRgbF(0.42f, 0.36f, 0.95f), 0.5);
    glow({160, 260}, 520, QColor::fromRgbF(1.0f, 0.62f, 0.1f), 0.2);

    // Texts go into their own layer first; its shadow is blurred under them at the end.
    QImage textLayer(img.size(), QImage::Format_ARGB32_Premultiplied);
    textLayer.fill(Qt::transparent);
    QPainter t(&textLayer);
    t.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    QPainter sh(&shadowLayer);
    sh.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    Canvas cv {t, sh};

    const QFont brand = cardFont(40, QFont::Bold, -0.8);
    const QString name = QStringLiteral("Velmora");
    const QFontMetricsF bm(brand);
    const double x0 = (W - (bm.horizontalAdvance(name) + 80)) / 2;
    // The app has no icon of its own yet: the 64-point place before the name stays empty.
    cv.text(name, brand, kText, x0 + 80, 1210 + (64 - bm.height()) / 2);

    cv.centred(s.rangeText().toUpper(), cardFont(26, QFont::DemiBold, 2.4), kAccent, 1136);
    cv.centred(s.title(), cardFont(92, QFont::Black, -3.0), kText, 1032);

    const QFont headFont = cardFont(50, QFont::Bold, -1.0);
    const QString head = headline(s);
    const double h = paragraphHeight(head, headFont, 920);
    cv.paragraph(head, headFont, blend(kViolet, kText, 0.35), QRectF(80, 372, 920, h));
    double d = 372 + h;
    if (s.mostFocusedDay) {
        const QFont second = cardFont(32, QFont::Medium, -0.4);
        const double h2 = paragraphHeight(s.cursorMilestone(), second, 880);
        cv.paragraph(s.cursorMilestone(), second, kMuted, QRectF(100, d + 14, 880, h2));
        d += 14 + h2;
    }

    const QList<Tile> list = tiles(s, o);
    const QList<QRect> rects = tileRects(static_cast<int>(list.size()), d);
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QRectF r = rects.at(i);
        QPainterPath tile;
        tile.addRoundedRect(r, 28, 28);
        p.fillPath(tile, QColor(255, 255, 255, qRound(0.07 * 255)));
        QFont vf = cardFont(26, QFont::Bold, 0);
        for (int size = 48; size >= 28; size -= 2) {
            const QFont f = cardFont(size, QFont::Bold, -0.03 * size);
            if (QFontMetricsF(f).horizontalAdvance(list.at(i).value) <= 395) {
                vf = f;
                break;
            }
        }
        const double yUp = H - r.bottom();
        cv.text(list.at(i).value, vf, kText, r.x() + 28, yUp + 54);
        cv.text(list.at(i).label, cardFont(23, QFont::Medium, -0.2), kMuted, r.x() + 28, yUp + 24);
    }

    if (s.partialSince)
        cv.centred(QStringLiteral("Tracking since ") + QLocale().toString(s.partialSince->date(), QStringLiteral("MMM d")),
            cardFont(22, QFont::Medium, 0), QColor(255, 255, 255, qRound(0.45 * 255)), 108);
    cv.centred(kDomain, cardFont(32, QFont::Bold, -0.3), kAccent, 58);
    t.end();
    sh.end();
    p.drawImage(0, 0, blurred(shadowLayer));
    p.drawImage(0, 0, textLayer);
    p.end();
    return img;
}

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
    out.replace(QLatin1Char('/'), QLatin1Char('-'));
    out.replace(QChar(u'\0'), QLatin1Char('-'));
    return out;
}

QString baseName(const WrappedSummary &summary)
{
    return QStringLiteral("Velmora Wrapped ") + safeName(summary.rangeText());
}

std::optional<QString> saveToDownloads(const QImage &image, const WrappedSummary &summary, const QString &downloadsDir)
{
    const auto data = png(image);
    if (!data || downloadsDir.isEmpty())
        return std::nullopt;
    QDir().mkpath(downloadsDir);
    const QString base = QDir(downloadsDir).filePath(baseName(summary));
    // Created only when absent: a user's file of the same name is never written over.
    for (int k = 1; k <= kMaxNumbered; ++k) {
        const QString path = k == 1 ? base + QStringLiteral(".png") : QStringLiteral("%1 %2.png").arg(base).arg(k);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            continue;
        if (file.write(*data) != data->size()) {
            file.close();
            file.remove();
            return std::nullopt;
        }
        return path;
    }
    return std::nullopt;
}

std::optional<QString> temporaryFile(const QImage &image, const WrappedSummary &summary)
{
    const auto data = png(image);
    if (!data)
        return std::nullopt;
    const QString dir = QDir::tempPath() + QStringLiteral("/velmora-cards-") + QString::number(getuid());
    QDir().mkpath(dir);
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if ((QFileInfo(dir).permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ReadGroup))
        || QFileInfo(dir).ownerId() != getuid())
        return std::nullopt;
    const QString path = dir + QLatin1Char('/') + baseName(summary) + QStringLiteral(".png");
    if (!WholeFile::replace(path, *data))
        return std::nullopt;
    return path;
}

} // namespace WrappedCard
