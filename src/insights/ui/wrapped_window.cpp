#include "insights/ui/wrapped_window.h"

#include "components/drop_shadow.h"
#include "components/window_look.h"
#include "core/debug_log.h"
#include "insights/card_canvas.h"
#include "insights/ui/share_menu.h"
#include "insights/wrapped_model.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace {

constexpr QSize kPreviewSize {344, 430};
constexpr double kPreviewRadius = 14;
constexpr int kMargin = 22;
// The card's soft shadow: black at 0.35, radius 16, 8 down.
const DropShadow::Spec kCardShadow {QColor::fromRgbF(0, 0, 0, 0.35f), 16, QPointF(0, 8)};
// Room around the card for its shadow, inside the window's margin: the shadow reaches 16 past the
// card and lies 8 down, so 24 below it, of which the window's 22 show.
constexpr QMargins kShadowRoom {16, 8, 16, kMargin};
// Space at each end of a period's name in its segment, at least, and the control's corners.
constexpr int kSegmentPadding = 7;
constexpr double kSegmentRadius = 5;

QString periodTitle(WrappedPeriod period)
{
    switch (period) {
    case WrappedPeriod::lastWeek:
        return QStringLiteral("Last week");
    case WrappedPeriod::thisWeek:
        return QStringLiteral("This week");
    case WrappedPeriod::lastMonth:
        return QStringLiteral("Last month");
    case WrappedPeriod::thisMonth:
        return QStringLiteral("This month");
    }
    return {};
}

// One period of the picker. The four make one segmented control: one rounded outline, one
// divider between neighbours, the chosen period filled in the accent. A segment asks for its
// name's width and some space at each end, so the column is shared by the names' lengths and
// every name keeps the same space at its ends (the style's buttons are at least 80 wide, more
// than a quarter of the 300-point column, and drew an outline each, two between neighbours).
class Segment final : public QPushButton
{
public:
    enum class Place {
        first,
        middle,
        last,
    };
    Segment(const QString &text, Place place, QWidget *parent)
        : QPushButton(text, parent)
        , m_place(place)
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setAttribute(Qt::WA_Hover);
    }
    [[nodiscard]] QSize sizeHint() const override
    {
        return {nameWidth() + 2 * kSegmentPadding, QPushButton::sizeHint().height()};
    }
    [[nodiscard]] QSize minimumSizeHint() const override { return {nameWidth() + 2, QPushButton::sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The control's outline, of which this segment shows its part: the rounded ends belong
        // to the first and the last, and each segment but the last draws the divider after it.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const double reach = 2 * kSegmentRadius;
        const QRectF outline
            = box.adjusted(m_place == Place::first ? 0 : -reach, 0, m_place == Place::last ? 0 : reach + 1, 0);
        QPainterPath shape;
        shape.addRoundedRect(outline, kSegmentRadius, kSegmentRadius);
        p.setClipRect(rect());
        QColor fill = palette().color(QPalette::Button);
        if (isDown())
            fill = fill.darker(112);
        else if (underMouse() && !isChecked())
            fill = fill.lighter(104);
        p.fillPath(shape, fill);
        const QColor line = palette().color(QPalette::Window).darker(140);
        p.setPen(QPen(line, 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(shape);
        if (m_place != Place::last)
            p.drawLine(QPointF(box.right(), box.top()), QPointF(box.right(), box.bottom()));
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    [[nodiscard]] int nameWidth() const { return fontMetrics().horizontalAdvance(text()); }

    Place m_place;
};

// The names share the column with at least the segments' padding at their ends: where the
// window's type is too wide for that (DejaVu Sans), the picker's type is a size smaller, down
// to a floor, rather than names running into their borders.
void fitNames(const QList<Segment *> &segments, int width)
{
    constexpr int kSmallestPixels = 11;
    // The control keeps the height it has in the window's type.
    const int height = segments.first()->sizeHint().height();
    QFont font = segments.first()->font();
    const auto needed = [&](const QFont &f) {
        const QFontMetrics fm(f);
        int total = 0;
        for (const Segment *s : segments)
            total += fm.horizontalAdvance(s->text()) + 2 * kSegmentPadding;
        return total;
    };
    while (needed(font) > width && font.pixelSize() > kSmallestPixels)
        font.setPixelSize(font.pixelSize() - 1);
    for (Segment *s : segments) {
        s->setFont(font);
        s->setFixedHeight(height);
    }
}

QLabel *label(int pointDelta, bool bold, bool secondary, QWidget *parent)
{
    auto *l = new QLabel(parent);
    QFont f = l->font();
    // The window's type is sized in pixels; a point is 4/3 of a pixel at the usual 96 dpi.
    if (f.pixelSize() > 0)
        f.setPixelSize(std::max(8, f.pixelSize() + (pointDelta * 4) / 3));
    else
        f.setPointSizeF(f.pointSizeF() + pointDelta);
    f.setBold(bold);
    l->setFont(f);
    l->setWordWrap(true);
    l->setTextFormat(Qt::PlainText);
    if (secondary)
        l->setForegroundRole(QPalette::PlaceholderText);
    return l;
}

} // namespace

WrappedPreview::WrappedPreview(WrappedModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_shadow(kCardShadow, [](const QRectF &r, double radius) {
        QPainterPath path;
        path.addRoundedRect(r, radius, radius);
        return path;
    })
{
    setFixedSize(QRect(QPoint(0, 0), kPreviewSize).marginsAdded(kShadowRoom).size());
    connect(&m_model, &WrappedModel::changed, this, qOverload<>(&QWidget::update));
}

QRect WrappedPreview::frameRect() const
{
    return QRect(QPoint(kShadowRoom.left(), kShadowRoom.top()), kPreviewSize);
}

QRectF WrappedPreview::cardRect() const
{
    const QImage &card = m_model.card();
    const QRectF box = frameRect();
    if (card.isNull())
        return box;
    const QSizeF fitted = QSizeF(card.size()).scaled(box.size(), Qt::KeepAspectRatio);
    return QRectF(
        box.topLeft() + QPointF((box.width() - fitted.width()) / 2, (box.height() - fitted.height()) / 2), fitted);
}

void WrappedPreview::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRectF r = cardRect();
    QPainterPath shape;
    shape.addRoundedRect(r, kPreviewRadius, kPreviewRadius);
    if (m_model.card().isNull()) {
        QColor fill = palette().color(QPalette::WindowText);
        fill.setAlphaF(0.1f);
        p.fillPath(shape, fill);
        return;
    }
    m_shadow.paint(p, r, kPreviewRadius);
    p.setClipPath(shape);
    p.drawImage(r, m_model.card());
}

WrappedView::WrappedView(WrappedModel &model, ShareTargets targets, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_targets(targets)
{
    setFixedSize(kSize);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    row->setSpacing(kMargin);
    row->setAlignment(Qt::AlignTop);
    // The layout holds the card's frame and the gap after it (a layout puts no spacing beside a
    // spacer); the preview spreads past the frame into the margins, where the card's shadow falls.
    row->addSpacerItem(
        new QSpacerItem(kPreviewSize.width() + kMargin, kPreviewSize.height(), QSizePolicy::Fixed, QSizePolicy::Fixed));
    m_preview = new WrappedPreview(model, this);
    m_preview->move(QPoint(kMargin, kMargin) - m_preview->frameRect().topLeft());

    auto *side = new QWidget(this);
    side->setFixedWidth(300);
    auto *column = new QVBoxLayout(side);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    row->addWidget(side);

    column->addLayout(periodPicker(side));
    m_highlight = label(3, true, false, side);
    m_empty = label(0, false, true, side);
    m_empty->setText(WrappedModel::emptyNote());
    m_partial = label(-1, false, true, side);
    column->addWidget(m_highlight);
    column->addWidget(m_empty);
    column->addWidget(m_partial);

    column->addLayout(cardOptions(side));
    column->addStretch(1);

    column->addLayout(actionButtons(side));

    m_status = label(-1, false, true, side);
    m_status->setMaximumHeight(m_status->fontMetrics().lineSpacing() * 2 + 2);
    column->addWidget(m_status);

    connect(&m_model, &WrappedModel::changed, this, &WrappedView::sync);
    sync();
}

// The period picker: four segments side by side, one checked.
QHBoxLayout *WrappedView::periodPicker(QWidget *side)
{
    auto *segments = new QHBoxLayout;
    segments->setSpacing(0);
    m_periods = new QButtonGroup(this);
    QList<Segment *> made;
    for (WrappedPeriod period : WrappedPeriods::all) {
        const Segment::Place place = period == *std::begin(WrappedPeriods::all) ? Segment::Place::first
            : period == *std::rbegin(WrappedPeriods::all)                       ? Segment::Place::last
                                                                                : Segment::Place::middle;
        auto *b = new Segment(periodTitle(period), place, side);
        made << b;
        b->setCheckable(true);
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
        // The chosen period stands out in the accent, in the light and the dark window alike.
        const auto paintChoice = [b] {
            const QPalette &window = b->parentWidget()->palette();
            QPalette p = b->palette();
            p.setColor(QPalette::Button, window.color(b->isChecked() ? QPalette::Highlight : QPalette::Button));
            p.setColor(
                QPalette::ButtonText, window.color(b->isChecked() ? QPalette::HighlightedText : QPalette::ButtonText));
            b->setPalette(p);
        };
        WindowLook::onPaletteChange(b, paintChoice);
        connect(b, &QPushButton::toggled, b, paintChoice);
        m_periods->addButton(b, int(period));
        segments->addWidget(b);
    }
    fitNames(made, side->width());
    connect(m_periods, &QButtonGroup::idClicked, this,
        [this](int id) { m_model.setPeriod(static_cast<WrappedPeriod>(id)); });
    return segments;
}

// What the card shows besides the screen time, and a word on privacy.
QVBoxLayout *WrappedView::cardOptions(QWidget *side)
{
    auto *options = new QVBoxLayout;
    options->setSpacing(8);
    QLabel *heading = label(1, true, false, side);
    heading->setText(QStringLiteral("On the card"));
    options->addWidget(heading);
    m_topApp = new QCheckBox(QStringLiteral("Top app"), side);
    m_ai = new QCheckBox(QStringLiteral("AI agent tokens"), side);
    m_project = new QCheckBox(QStringLiteral("Top project"), side);
    for (QCheckBox *box : {m_topApp, m_ai, m_project}) {
        options->addWidget(box);
        connect(box, &QCheckBox::toggled, this, [this] {
            m_model.setOptions({m_topApp->isChecked(), m_ai->isChecked(), m_project->isChecked()});
        });
    }
    QLabel *privacy = label(-1, false, true, side);
    privacy->setText(QStringLiteral("Project names stay off the card unless you add them."));
    options->addWidget(privacy);
    return options;
}

QHBoxLayout *WrappedView::actionButtons(QWidget *side)
{
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    m_share = new QPushButton(QStringLiteral("Share"), side);
    // Return shares, as the window's default button.
    m_share->setDefault(true);
    m_save = new QPushButton(QStringLiteral("Save"), side);
    m_copy = new QPushButton(QStringLiteral("Copy"), side);
    for (QPushButton *b : {m_share, m_save, m_copy})
        buttons->addWidget(b);
    buttons->addStretch(1);
    connect(m_share, &QPushButton::clicked, this, &WrappedView::share);
    connect(m_save, &QPushButton::clicked, &m_model, &WrappedModel::save);
    connect(m_copy, &QPushButton::clicked, &m_model, &WrappedModel::copy);
    return buttons;
}

QPushButton *WrappedView::periodButton(WrappedPeriod period) const
{
    return qobject_cast<QPushButton *>(m_periods->button(int(period)));
}

void WrappedView::sync()
{
    if (QAbstractButton *b = m_periods->button(int(m_model.period())))
        b->setChecked(true);
    const WrappedCardOptions &o = m_model.options();
    const std::initializer_list<std::pair<QCheckBox *, bool>> boxes
        = {{m_topApp, o.showTopApp}, {m_ai, o.showAITokens}, {m_project, o.showTopProject}};
    for (auto [box, on] : boxes) {
        const QSignalBlocker quiet(box);
        box->setChecked(on);
    }
    const auto &s = m_model.summary();
    m_highlight->setVisible(s.has_value());
    m_highlight->setText(s ? s->highlight() : QString());
    // "Run a few Pomodoros and it fills up" only fits a period still running.
    const bool running = s && !WrappedPeriods::isPast(s->period);
    m_empty->setVisible(s && s->isEmpty() && running);
    const QString partial = s ? WrappedModel::partialNote(*s) : QString();
    m_partial->setVisible(!partial.isEmpty());
    m_partial->setText(partial);
    m_status->setVisible(m_model.status().has_value());
    m_status->setText(m_model.status().value_or(QString()));
}

void WrappedView::keyPressEvent(QKeyEvent *event)
{
    // Return is the Share button's, wherever the focus is in the window.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        share();
        return;
    }
    QWidget::keyPressEvent(event);
}

void WrappedView::share()
{
    const QString text = m_model.shareText();
    if (text.isEmpty())
        return;
    ShareContent content;
    content.text = text;
    content.subject = m_model.summary()->title() + QStringLiteral(" with Velmora");
    content.imageFile = m_model.temporaryFile();
    // Saving goes through the window's own Save, which reports in the status line.
    content.saveToDownloads = [model = &m_model] { model->save(); };
    if (m_shareMenu)
        m_shareMenu->deleteLater();
    auto *menu = new ShareMenu(std::move(content), m_targets, this);
    m_shareMenu = menu;
    connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    menu->popup(m_share->mapToGlobal(QPoint(0, m_share->height())));
    DebugLog::write(QStringLiteral("share: wrapped menu shown"));
}

WrappedWindow::WrappedWindow(WrappedModel &model, ShareTargets targets, WindowLook::Sources look, QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_targets(targets)
    , m_look(look)
{ }

WrappedWindow::~WrappedWindow()
{
    delete m_window;
}

void WrappedWindow::show(std::optional<WrappedPeriod> period)
{
    if (period)
        m_model.setPeriod(*period);
    else
        m_model.refresh();
    if (!m_window) {
        auto *w = new QWidget(nullptr,
            Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint
                | Qt::CustomizeWindowHint);
        w->setObjectName(QStringLiteral("wrappedWindow"));
        // The look first: the view takes its type and colours as it is built.
        WindowLook::follow(w, m_look);
        w->setWindowTitle(QStringLiteral("Velmora Wrapped"));
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        auto *layout = new QVBoxLayout(w);
        layout->setContentsMargins(0, 0, 0, 0);
        m_view = new WrappedView(m_model, m_targets, w);
        layout->addWidget(m_view);
        w->setFixedSize(WrappedView::kSize);
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            w->move(screen->availableGeometry().center() - QPoint(w->width() / 2, w->height() / 2));
        m_window = w;
    }
    m_window->show();
    m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    m_window->raise();
    m_window->activateWindow();
    DebugLog::write(
        [&] { return QStringLiteral("wrapped: window shown on ") + WrappedPeriods::rawValue(m_model.period()); });
}
