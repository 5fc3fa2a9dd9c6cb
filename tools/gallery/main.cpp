// Renders every kit component in the states it can show into one PNG contact sheet:
//   QT_QPA_PLATFORM=offscreen velmora-gallery out.png

#include "components/animation.h"
#include "components/buttons.h"
#include "components/gauges.h"
#include "components/glass_background.h"
#include "components/icons.h"
#include "components/notch_theme.h"
#include "components/prompts.h"
#include "components/quick_add_field.h"
#include "components/row_background.h"
#include "components/static_labels.h"
#include "components/text_line.h"

#include <QApplication>
#include <QEnterEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTextStream>
#include <QVBoxLayout>

#include <functional>
#include <vector>

namespace {

// Serves as both the widget's fixed size and the size of the rendered image, so the sheet fills
// the PNG exactly. The sheet does not grow with its content: rows that need more height must fit
// within 1320 or this value has to be raised.
constexpr QSize kSheetSize(1440, 1320);
constexpr int kCellSpacing = 18;

// The order matters: the build functions cast loop indexes with Pose(i) and take captions from an
// array in the same order, so 0, 1 and 2 must stay normal, hover and pressed.
enum class Pose { normal, hover, pressed };

// Fakes pointer input by sending events straight to the widget, with no real cursor involved. A
// press is preceded by an enter, as with a real mouse, and no release or leave follows, so the
// widget is still in that state when the sheet is rendered. Pose::normal sends nothing.
void pose(QWidget *w, Pose p)
{
    // Taken from the widget's current rect, so the widget needs its final geometry by now. That is
    // why poses are queued rather than sent while the sheet is being built.
    const QPointF at = QRectF(w->rect()).center();
    if (p == Pose::hover || p == Pose::pressed) {
        QEnterEvent e(at, at, w->mapToGlobal(at));
        QCoreApplication::sendEvent(w, &e);
    }
    if (p == Pose::pressed) {
        QMouseEvent e(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        // sendEvent delivers synchronously and does not take ownership, which is what allows the
        // event to live on the stack.
        QCoreApplication::sendEvent(w, &e);
    }
}

class Sheet final : public QWidget
{
public:
    Sheet()
    {
        setFixedSize(kSheetSize);
        m_columns = new QHBoxLayout(this);
        m_columns->setContentsMargins(28, 24, 28, 24);
        m_columns->setSpacing(36);
    }

    // Adds a column with stretch 1, so columns share the width evenly unless a minimum width
    // demands more. With two columns, 1440 less 56 of margins and 36 of spacing leaves 1348, or
    // 674 each. The sheet's layout owns the returned layout.
    QVBoxLayout *column()
    {
        auto *c = new QVBoxLayout;
        c->setSpacing(10);
        m_columns->addLayout(c, 1);
        return c;
    }

    // Poses are applied once the sheet is laid out and shown.
    void later(std::function<void()> f) { m_later.push_back(std::move(f)); }
    // Runs the queued actions in the order they were added. The queue is not cleared, so a second
    // call would send every event again.
    void applyPoses()
    {
        for (auto &f : m_later)
            f();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QLinearGradient g(0, 0, 0, height());
        g.setColorAt(0, NotchTheme::panelTop());
        g.setColorAt(1, NotchTheme::panelBottom());
        p.fillRect(rect(), g);
    }

private:
    QHBoxLayout *m_columns;
    // The queued lambdas hold raw widget pointers, so the widgets must still exist when
    // applyPoses() runs. Being descendants of the sheet keeps them alive that long.
    std::vector<std::function<void()>> m_later;
};

// A component above its caption.
QWidget *cell(QWidget *component, const QString &caption, Qt::Alignment align = Qt::AlignCenter)
{
    auto *box = new QWidget;
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    // Adding to a layout already installed on box makes box the component's parent. The alignment
    // keeps the component at its own size instead of stretching it to the width of a longer
    // caption.
    v->addWidget(component, 0, align);
    auto *label = new TextLine(caption, NotchTheme::caption(), NotchTheme::tertiaryLabel());
    label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    v->addWidget(label, 0, Qt::AlignHCenter);
    return box;
}

QHBoxLayout *row(QVBoxLayout *column)
{
    auto *r = new QHBoxLayout;
    r->setSpacing(kCellSpacing);
    // This alignment places the row as a single item within its column, keeping its cells packed
    // to the left. It does not align the cells individually.
    r->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    column->addLayout(r);
    return r;
}

void heading(QVBoxLayout *column, const QString &title, const QString &icon)
{
    column->addSpacing(6);
    column->addWidget(new SectionTitle(title, icon));
    column->addWidget(new HairlineH);
}

// Queues the pose and hands back the same pointer with its concrete type, so a call can wrap a
// constructor inside cell(). The lambda captures by value because it runs long after this function
// has returned.
template <typename W> W *posed(Sheet &sheet, W *w, Pose p)
{
    sheet.later([w, p] { pose(w, p); });
    return w;
}

QWidget *fixed(QWidget *w, QSize size)
{
    w->setFixedSize(size);
    return w;
}

void buildButtons(Sheet &sheet, QVBoxLayout *col)
{
    heading(col, "Buttons", "square.grid.2x2");
    auto *r = row(col);
    const QString poses[] = {"normal", "hover", "pressed"};
    for (int i = 0; i < 3; ++i)
        r->addWidget(cell(posed(sheet, new PrimaryButton({"Start", "play.fill"}, NotchTheme::gold(), {}), Pose(i)),
            "primary " + poses[i]));
    r->addWidget(cell(new PrimaryButton({"Join", {}}, NotchTheme::positive(), {}), "primary green"));
    r = row(col);
    for (int i = 0; i < 3; ++i)
        r->addWidget(cell(posed(sheet, new ChipButton({"Break", {}}, false, {}), Pose(i)), "chip " + poses[i]));
    r->addWidget(cell(new ChipButton({"Work", "briefcase.fill"}, true, {}), "chip selected"));
    r->addWidget(cell(posed(sheet, new ChipButton({"Work", {}}, true, {}), Pose::hover), "selected + hover"));
    r = row(col);
    // Stepping by 2 visits indexes 0 and 2, so only the normal and pressed poses are shown. The
    // next loop does the same.
    for (int i = 0; i < 3; i += 2)
        r->addWidget(cell(posed(sheet, new ProminentChip({"Allow Access", {}}, {}), Pose(i)), "prominent " + poses[i]));
    for (int i = 0; i < 3; i += 2)
        r->addWidget(cell(
            posed(sheet,
                new PressableButton({"Skip", "forward.fill"}, NotchTheme::title(), NotchTheme::secondaryLabel(), {}),
                Pose(i)),
            "pressable " + poses[i]));
    r = row(col);
    for (int i = 0; i < 3; ++i)
        r->addWidget(cell(posed(sheet,
                              new CircleIconButton(
                                  {"pause.fill", 30, NotchTheme::label(), NotchTheme::surface(), QString("Pause")}, {}),
                              Pose(i)),
            "circle " + poses[i]));
    r->addWidget(
        cell(new CircleIconButton({"xmark", 22, NotchTheme::secondaryLabel(), NotchTheme::surface(), std::nullopt}, {}),
            "22"));
    r->addWidget(cell(new CircleIconButton({"stop.fill", 44, NotchTheme::negative(),
                                               NotchTheme::withOpacity(NotchTheme::negative(), 0.18), std::nullopt},
                          {}),
        "44 tinted"));
    r->addWidget(cell(new CircleIconButton(
                          {"gearshape.fill", 30, NotchTheme::label(), NotchTheme::surfaceStrong(), std::nullopt}, {}),
        "filled"));
}

void buildLabels(Sheet &sheet, QVBoxLayout *col)
{
    heading(col, "Labels, rows and fields", "note.text");
    auto *r = row(col);
    r->addWidget(cell(new StatusTag("Live", NotchTheme::positive(), true), "tag upper"));
    r->addWidget(cell(new StatusTag("In 5 min", NotchTheme::orange(), false), "tag plain"));
    r->addWidget(cell(new StatusTag("Failed", NotchTheme::negative(), true), "tag red"));
    r->addWidget(cell(new Eyebrow("Focus today"), "eyebrow"));
    r->addWidget(cell(fixed(new HairlineV, {1, 36}), "hairline V"));
    r->addWidget(cell(fixed(new HairlineH, {80, 1}), "hairline H"));

    col->addWidget(
        new SectionTitle("Section with trailing", "timer", new ChipButton({"See all", "chevron.right"}, false, {})));
    r = row(col);
    r->addWidget(cell(
        fixed(new TitleSubtitle("Design review", QString("10:00 – 11:00 · Zoom")), {170, 36}), "title + subtitle"));
    r->addWidget(cell(fixed(new TitleSubtitle("Standup", std::nullopt), {120, 36}), "title only"));
    r->addWidget(cell(fixed(new TitleSubtitle("A very long title that cannot possibly fit",
                                QString("and its subtitle that is long too")),
                          {150, 36}),
        "elided"));

    r = row(col);
    for (int i = 0; i < 3; ++i) {
        auto *content = new TitleSubtitle(i == 2 ? "Highlighted row" : "Row", QString("with separator"));
        auto *bg = new RowBackground(content, i == 2, true);
        bg->setFixedWidth(150);
        // Called only to queue the hover; the returned pointer is already held in bg. Row 0 stays
        // plain and row 2 gets its look from the highlighted constructor argument instead of an
        // event.
        if (i == 1)
            posed(sheet, bg, Pose::hover);
        r->addWidget(cell(bg, i == 0 ? "row normal" : i == 1 ? "row hover" : "row highlighted"));
    }

    r = row(col);
    auto *idle = new QuickAddField("Add a task…", {});
    idle->setFixedWidth(200);
    r->addWidget(cell(idle, "quick add idle"));
    auto *focused = new QuickAddField("Add a task…", {});
    focused->setFixedWidth(200);
    focused->setDraft("Buy oat milk");
    // Focus is delayed like the poses, because it only takes effect in a shown, active window.
    // Only one widget can hold focus, which is why this is the only field that asks for it.
    sheet.later([focused] { focused->lineEdit()->setFocus(); });
    r->addWidget(cell(focused, "quick add focused"));

    r = row(col);
    r->addWidget(
        cell(fixed(new EmptyState("checklist", "No tasks", QString("Add one above")), {200, 120}), "empty state"));
    r->addWidget(cell(fixed(new PermissionPrompt("calendar",
                                "Velmora needs access to your calendars to show today's events.", "Grant Access", {}),
                          {260, 130}),
        "permission prompt"));
}

QWidget *centreLabel(const QString &text, const QFont &font = NotchTheme::title())
{
    auto *t = new TextLine(text, font, NotchTheme::label());
    t->setAlignment(Qt::AlignCenter);
    return t;
}

void buildGauges(Sheet &sheet, QVBoxLayout *col)
{
    (void)sheet;
    heading(col, "Gauges and charts", "gauge.with.needle");
    // The last two values lie outside 0 to 1 on purpose, to show how the gauges draw out-of-range
    // input. The names array must stay in step with this one.
    const double values[] = {0, 0.37, 1, 1.7, -0.5};
    const QString names[] = {"0", "0.37", "1", "1.7", "-0.5"};
    auto *r = row(col);
    for (int i = 0; i < 5; ++i) {
        auto *ring = new ProgressRing(values[i], 5, NotchTheme::gold(), false);
        ring->setFixedSize(ring->sizeHint());
        r->addWidget(cell(ring, "ring " + names[i]));
    }
    auto *glow = new ProgressRing(0.62, 5, NotchTheme::teal(), true);
    glow->setFixedSize(glow->sizeHint());
    r->addWidget(cell(glow, "ring glow"));

    r = row(col);
    // The number in the centre comes from GaugeMath::litTicks with the same value and tick count
    // as the gauge, so it can be compared with the ticks drawn. Change both 40s together.
    for (int i = 0; i < 5; ++i)
        r->addWidget(cell(fixed(new TickGauge({values[i], NotchTheme::positive(), 40, 7, 2},
                                    centreLabel(QString::number(GaugeMath::litTicks(values[i], 40)))),
                              {78, 78}),
            "ticks " + names[i]));

    r = row(col);
    const double dials[] = {0, 0.37, 1, 2};
    // The first three dial values match the start of values, so their captions are reused. The
    // fourth is 2 while names[3] reads "1.7", hence the literal.
    for (int i = 0; i < 4; ++i)
        r->addWidget(cell(fixed(new DialRing(dials[i], NotchTheme::gold(), 8, 60), {118, 118}),
            "dial " + (i == 3 ? QString("2") : names[i])));

    r = row(col);
    // Shared by the donut and the first segmented bar. The values add up to 5.41, matching the
    // "5.4h" label, and the last one is under 0.2% of the total, to show how a sliver is drawn.
    const std::vector<DonutSegment> segments = {
        {QUuid::createUuid(), 3.2, NotchTheme::blue()},
        {QUuid::createUuid(), 1.4, NotchTheme::purple()},
        {QUuid::createUuid(), 0.8, NotchTheme::orange()},
        {QUuid::createUuid(), 0.01, NotchTheme::positive()},
    };
    r->addWidget(cell(fixed(new DonutChart(segments, 10, 0.012, centreLabel("5.4h")), {96, 96}), "donut"));
    r->addWidget(cell(fixed(new DonutChart({}, 10, 0.012, centreLabel("–")), {96, 96}), "donut empty"));
    auto *bars = new QWidget;
    auto *bv = new QVBoxLayout(bars);
    bv->setSpacing(12);
    bv->addWidget(fixed(new SegmentedBar(segments, 8), {220, 8}));
    bv->addWidget(
        fixed(new SegmentedBar(
                  {{QUuid::createUuid(), 0, NotchTheme::grey()}, {QUuid::createUuid(), 5, NotchTheme::teal()}}, 8),
            {220, 8}));
    r->addWidget(cell(bars, "segmented (with a 0)"));

    r = row(col);
    const double bars2[] = {0, 0.37, 1, 1.5};
    const QString barNames[] = {"0", "0.37", "1", "1.5"};
    for (int i = 0; i < 4; ++i)
        r->addWidget(cell(fixed(new ThinBar(bars2[i], NotchTheme::gold(), 5), {96, 5}), "thin bar " + barNames[i]));

    r = row(col);
    r->addWidget(cell(new SessionBlocks({0, 8, NotchTheme::gold(), 6, 14}), "blocks 0/8"));
    r->addWidget(cell(new SessionBlocks({5, 8, NotchTheme::gold(), 6, 14}), "blocks 5/8"));
    r->addWidget(cell(new SessionBlocks({10, 8, NotchTheme::gold(), 6, 14}), "blocks 10/8"));
    auto *playing = new AudioBars(true, NotchTheme::positive());
    r->addWidget(cell(playing, "bars playing"));
    r->addWidget(cell(new AudioBars(false, NotchTheme::positive()), "bars still"));

    heading(col, "Glass", "square.stack.3d.up.fill");
    r = row(col);
    for (GlassMaterial m : {GlassMaterial::regular, GlassMaterial::dense}) {
        auto *backdrop = new QWidget;
        backdrop->setFixedSize(200, 80);
        // A plain child widget does not paint its palette's window brush by default; without this
        // the gradient would not appear behind the glass.
        backdrop->setAutoFillBackground(true);
        QPalette pal;
        // Gradient coordinates are in pixels, so the end point of 200 has to follow the backdrop's
        // width.
        QLinearGradient g(0, 0, 200, 0);
        g.setColorAt(0, NotchTheme::blue());
        g.setColorAt(0.5, NotchTheme::orange());
        g.setColorAt(1, NotchTheme::purple());
        pal.setBrush(QPalette::Window, g);
        backdrop->setPalette(pal);
        auto *glass = new GlassBackground(16, m, backdrop);
        // The glass is a bare child with no layout to place it, so its geometry is set by hand: a
        // 10 pixel margin on each side of 200 by 80 leaves 180 by 60.
        glass->setGeometry(10, 10, 180, 60);
        r->addWidget(cell(backdrop, m == GlassMaterial::regular ? "glass regular" : "glass dense"));
    }
}

void buildIcons(QVBoxLayout *col)
{
    heading(col, "Symbols", "sparkles");
    auto *grid = new QGridLayout;
    grid->setSpacing(6);
    // The grid is filled from the library's own list, so a symbol added there shows up here
    // without further changes.
    const QStringList names = Icons::symbols();
    constexpr int kPerRow = 19;
    for (int i = 0; i < names.size(); ++i) {
        auto *v = new SymbolView(names[i], 18, NotchTheme::label());
        v->setFixedSize(24, 24);
        v->setToolTip(names[i]);
        // Fills row by row: index 20 goes to row 1, column 1. A full row takes 19 × 24 plus 18
        // gaps of 6, or 564 pixels, which fits a 674 pixel column.
        grid->addWidget(v, i / kPerRow, i % kPerRow, Qt::AlignCenter);
    }
    col->addLayout(grid);
}

} // namespace

int main(int argc, char **argv)
{
    // Must run before QApplication is constructed, since the platform plugin is chosen there. A
    // non-empty value in either variable leaves the environment as it is.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // QApplication has already removed the options it handles itself, such as -platform, so
    // exactly two entries remain: the program and the output path.
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        QTextStream(stderr) << "usage: velmora-gallery out.png\n";
        return 2;
    }
    // Set before any component is created, so none can start a transition that the render would
    // catch halfway.
    Anim::setDisabled(true); // every state is shown settled

    // Declared after app, so it is destroyed first; widgets must not outlive the QApplication. Its
    // destructor also deletes the components parented under it.
    Sheet sheet;
    QVBoxLayout *left = sheet.column();
    buildButtons(sheet, left);
    buildLabels(sheet, left);
    // Takes up the spare height at the bottom, so the sections stay packed at the top instead of
    // spreading out.
    left->addStretch(1);
    QVBoxLayout *right = sheet.column();
    buildGauges(sheet, right);
    buildIcons(right);
    right->addStretch(1);

    // The order from here to the render matters. Showing the sheet and processing events settles
    // the layout, activating the window lets the queued setFocus() work, and only then are the
    // poses applied. The second processEvents() handles whatever the poses posted.
    sheet.show();
    QApplication::setActiveWindow(&sheet);
    QCoreApplication::processEvents();
    sheet.applyPoses();
    QCoreApplication::processEvents();

    QImage image(kSheetSize, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it is filled before anything is drawn over it.
    image.fill(Qt::black);
    sheet.render(&image);
    // The explicit format means PNG data is written whatever extension the path has. A failed save
    // exits with 1, while wrong usage exits with 2.
    if (!image.save(args.at(1), "PNG")) {
        QTextStream(stderr) << "cannot write " << args.at(1) << "\n";
        return 1;
    }
    QTextStream(stdout) << "wrote " << args.at(1) << " (" << image.width() << "x" << image.height() << ", "
                        << Icons::symbols().size() << " symbols)\n";
    return 0;
}
