#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QString>

class QObject;

#include <functional>
#include <memory>
#include <optional>

// The share cards' common drawing: a gradient background with two soft glows, and texts drawn
// on a layer of their own whose blurred shadow goes underneath at the end. Positions follow the
// cards' bottom-left-origin layout: a text's line box has its bottom-left corner at (x, yUp).
class CardCanvas final
{
public:
    // The product's web site, in every card's footer and at the end of every share text.
    static inline const QString kDomain = QStringLiteral("velmora.app");

    CardCanvas(int width, int height);
    ~CardCanvas();

    // The card's type: Inter at a pixel size, weight and tracking, unhinted so it lays out the
    // same at any screen setting.
    [[nodiscard]] static QFont font(double size, QFont::Weight weight, double kern);

    // Three evenly spaced stops, at an angle measured upwards from the x axis.
    void background(double degrees, const QColor &from, const QColor &middle, const QColor &to);
    // A radial glow fading to nothing at its radius, centre in bottom-left coordinates.
    void glow(QPointF centreUp, double radius, const QColor &colour);
    // Straight onto the background (no shadow): bars, tiles, icons. y grows downwards here.
    [[nodiscard]] QPainter &shapes() { return m_image; }

    void text(const QString &s, const QFont &f, const QColor &c, double x, double yUp);
    void centred(const QString &s, const QFont &f, const QColor &c, double yUp);
    // The app's icon, compiled into the cards.
    static inline const QString kBrandIcon = QStringLiteral(":/brand/app-icon.svg");
    // The brand row: the app's icon in its square (bottom edge at yUp) and "Velmora" 16 after
    // it, the pair centred.
    void brand(double yUp, double iconSide, const QColor &c);
    // A wrapped paragraph centred in a rectangle given top-left.
    void paragraph(const QString &s, const QFont &f, const QColor &c, const QRectF &r);

    // Lays the blurred shadows and the texts over the background and hands the card over.
    [[nodiscard]] QImage finish();

    [[nodiscard]] double width() const { return m_w; }
    [[nodiscard]] double height() const { return m_h; }

private:
    double m_w;
    double m_h;
    QImage m_card;
    QImage m_textLayer;
    QImage m_shadowLayer;
    QPainter m_image;
    QPainter m_text;
    QPainter m_shadow;
};

// The cards' files: PNG bytes, the first free name in a folder, and a private temporary copy.
namespace CardFiles {
[[nodiscard]] std::optional<QByteArray> png(const QImage &image);
// "/" and NUL become "-", so a text cannot name a folder.
[[nodiscard]] QString safeName(const QString &text);
// "<base>.png", else "<base> 2.png", " 3" and on: created only when absent, never over a file.
[[nodiscard]] std::optional<QString> saveNew(const QByteArray &data, const QString &folder, const QString &base);
// Where a card the user saves goes: its PNG bytes and base name in, the file out (nothing when
// it could not be kept). The app's root chooses it (Downloads, or in demo mode nowhere).
using Saver = std::function<std::optional<QString>(const QByteArray &png, const QString &base)>;
// saveNew() into the folder, asked for at each save.
[[nodiscard]] Saver into(std::function<QString()> folder);
// Into a folder of the user's alone (the runtime folder's, else the cache's), replacing an earlier
// copy.
[[nodiscard]] std::optional<QString> writePrivate(const QByteArray &data, const QString &fileName);
// Runs write off the GUI thread (drawing and encoding a card takes up to a second, which the
// click would otherwise wait out), then done with its answer on context's thread, unless context
// is gone by then.
void writeInBackground(QObject *context, std::function<std::optional<QString>()> write,
    std::function<void(const std::optional<QString> &file)> done);
} // namespace CardFiles
