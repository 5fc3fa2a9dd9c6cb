#include "settings/ui/support_view.h"

#include "components/buttons.h"
#include "components/icons.h"
#include "components/layout_marks.h"
#include "components/notch_theme.h"
#include "components/panel_header_binding.h"
#include "components/static_labels.h"
#include "components/text_line.h"
#include "components/typing_batch.h"
#include "platform/desktop/desktop_opener.h"
#include "settings/mailto_link.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

// One category of the left column: symbol, title and, when chosen, a blue dot; all in blue
// when chosen.
class SupportCategoryRow final : public InteractiveWidget
{
public:
    SupportCategoryRow(const SupportForm::CategoryInfo &info, std::function<void()> choose, QWidget *parent)
        : InteractiveWidget(parent)
        , m_info(info)
        , m_press(this)
    {
        setObjectName(info.rawValue);
        setAction(std::move(choose));
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(QFontMetrics(NotchTheme::rowTitle()).height() + 20);
    }

    void setChosen(bool chosen)
    {
        m_chosen = chosen;
        update();
    }
    [[nodiscard]] bool isChosen() const { return m_chosen; }

protected:
    void onStateChanged(State) override
    {
        m_press.setPressed(isDown());
        update();
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(8, 10, -8, -10);
        m_press.apply(p, rect());
        const QColor colour = m_chosen ? NotchTheme::blue() : NotchTheme::label();
        Icons::paint(p, QRectF(r.left(), r.top(), 22, r.height()), m_info.symbol, 17, colour);
        p.setFont(NotchTheme::rowTitle());
        p.setPen(colour);
        const double textLeft = r.left() + 22 + 12;
        const double textRight = r.right() - (m_chosen ? 6 + 12 : 0);
        const QFontMetricsF fm(NotchTheme::rowTitle());
        p.drawText(QRectF(textLeft, r.top(), textRight - textLeft, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
            LayoutMarks::elided(this, m_info.title, fm, Qt::ElideRight, textRight - textLeft));
        if (m_chosen) {
            p.setPen(Qt::NoPen);
            p.setBrush(NotchTheme::blue());
            p.drawEllipse(QRectF(r.right() - 6, r.center().y() - 3, 6, 6));
        }
    }

private:
    SupportForm::CategoryInfo m_info;
    PressFeedback m_press;
    bool m_chosen = false;
};

namespace {

// The rounded field under the editor, with the category's blurb while the text is empty and
// the microphone symbol in the lower left corner.
class SupportField final : public QWidget
{
public:
    explicit SupportField(QWidget *parent)
        : QWidget(parent)
    { }
    void setBlurb(const QString &blurb, bool visible)
    {
        m_blurb = blurb;
        m_blurbVisible = visible;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(NotchTheme::field());
        p.drawRoundedRect(QRectF(rect()), 14, 14);
        Icons::paint(p, QRectF(12, height() - 12 - 14, 14, 14), QStringLiteral("mic"), 14, NotchTheme::tertiaryLabel());
    }
    void resizeEvent(QResizeEvent *) override
    {
        // The editor keeps clear of the microphone at the bottom.
        for (QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            child->setGeometry(qobject_cast<QPlainTextEdit *>(child) ? rect().adjusted(10, 8, -10, -30)
                                                                     : rect().adjusted(15, 8, -15, -30));
    }

private:
    QString m_blurb;
    bool m_blurbVisible = true;
};

} // namespace

SupportView::SupportView(Services services, NotchState &state, QWidget *parent)
    : QWidget(parent)
    , m_s(std::move(services))
{
    setObjectName(QStringLiteral("supportView"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 0);
    row->setSpacing(0);

    auto *left = new QWidget(this);
    left->setFixedWidth(250);
    auto *leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 14, 0);
    leftColumn->setSpacing(2);
    for (const SupportForm::CategoryInfo &info : SupportForm::categories()) {
        auto *r = new SupportCategoryRow(
            info, [this, c = info.category] { setCategory(c); }, left);
        m_rows << r;
        leftColumn->addWidget(r);
    }
    leftColumn->addStretch(1);
    row->addWidget(left, 0, Qt::AlignTop);
    auto *hairline = new HairlineV(this);
    row->addWidget(hairline);
    row->setAlignment(hairline, Qt::AlignVCenter);

    auto *right = new QWidget(this);
    auto *rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(18, 0, 0, 0);
    rightColumn->setSpacing(8);
    auto *field = new SupportField(right);
    m_editor = new QPlainTextEdit(field);
    m_editor->setObjectName(QStringLiteral("supportEditor"));
    m_typing = new TypingBatch(m_editor);
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setFont(NotchTheme::body());
    m_editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_editor->setStyleSheet(QStringLiteral("QPlainTextEdit#supportEditor { background: transparent; border: none; }"));
    m_editor->viewport()->setAutoFillBackground(false);
    QPalette pal = m_editor->palette();
    pal.setColor(QPalette::Text, NotchTheme::label());
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Highlight, NotchTheme::withOpacity(NotchTheme::blue(), 0.45));
    m_editor->setPalette(pal);
    auto *placeholder = new TextLine(QString(), NotchTheme::body(), NotchTheme::tertiaryLabel(), field);
    placeholder->setObjectName(QStringLiteral("supportPlaceholder"));
    placeholder->setMaxLines(4);
    placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Shown over the empty editor, as an editor's placeholder is.
    LayoutMarks::allowOverlap(placeholder);
    m_placeholder = placeholder;
    rightColumn->addWidget(field, 1);
    m_note = new TextLine(QString(), NotchTheme::caption(), NotchTheme::orange(), right);
    m_note->setObjectName(QStringLiteral("supportNote"));
    m_note->setMaxLines(2);
    m_note->hide();
    rightColumn->addWidget(m_note);
    auto *footer = new TextLine(QStringLiteral("Or email ") + MailtoLink::supportAddress
            + QStringLiteral(" any time. Replies usually within a day."),
        NotchTheme::caption(), NotchTheme::tertiaryLabel(), right);
    footer->setObjectName(QStringLiteral("supportFooter"));
    rightColumn->addWidget(footer);
    row->addWidget(right, 1);

    m_continue = new ChipButton(
        ButtonLabel {QStringLiteral("Continue"), QString(), QStringLiteral("chevron.right")}, false,
        [this] { pressContinue(); }, this);
    m_continue->setObjectName(QStringLiteral("supportContinue"));
    m_continue->hide();
    auto *dim = new QGraphicsOpacityEffect(m_continue);
    m_continue->setGraphicsEffect(dim);
    new PanelHeaderBinding(this, state, QStringLiteral("We read every message"), m_continue);

    connect(&m_s.opener, &DesktopOpener::failed, this, &SupportView::openingFailed);
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        m_openFailure.clear();
        refresh();
    });
    refresh();
}

SupportView::~SupportView()
{
    m_typing->finish();
}

void SupportView::setCategory(SupportForm::Category category)
{
    m_category = category;
    m_openFailure.clear();
    refresh();
}

QList<QWidget *> SupportView::rows() const
{
    return {m_rows.begin(), m_rows.end()};
}

bool SupportView::placeholderVisible() const
{
    return !m_placeholder->isHidden();
}

void SupportView::refresh()
{
    for (SupportCategoryRow *r : m_rows)
        r->setChosen(r->objectName() == SupportForm::info(m_category).rawValue);
    const QString text = m_editor->toPlainText();
    static_cast<TextLine *>(m_placeholder)->setText(SupportForm::info(m_category).blurb);
    // The raw text, not trimmed: a single space hides the blurb.
    m_placeholder->setVisible(text.isEmpty());
    const bool enabled = SupportForm::canContinue(m_category, text);
    m_continue->setEnabled(enabled);
    static_cast<QGraphicsOpacityEffect *>(m_continue->graphicsEffect())->setOpacity(enabled ? 1.0 : 0.45);
    showNote();
}

void SupportView::showNote()
{
    QString note = m_openFailure;
    if (note.isEmpty()) {
        const QString text = m_editor->toPlainText();
        if (const auto cut = SupportForm::mailCut(m_category, text, m_s.system, m_s.shortVersion))
            note = QStringLiteral("Too long for a mail link: the mail takes the first %1 characters. Paste the "
                                  "rest in once it opens.")
                       .arg(QLocale().toString(*cut));
    }
    if (note != m_note->text())
        m_note->setText(note);
    m_note->setVisible(!note.isEmpty());
}

void SupportView::pressContinue()
{
    const QString text = m_editor->toPlainText();
    if (!SupportForm::canContinue(m_category, text))
        return;
    const auto url = SupportForm::continueTarget(m_category, text, m_s.system, m_s.shortVersion);
    if (!url)
        return;
    // Whether anything could take the address is known once the desktop's opener has tried.
    m_opening = url->scheme();
    m_s.opener.openUrl(*url);
}

void SupportView::openingFailed()
{
    if (m_opening.isEmpty())
        return;
    const QString scheme = std::exchange(m_opening, QString());
    m_openFailure = scheme == QLatin1String("mailto") ? QStringLiteral("No mail program could take the mail.")
                                                      : QStringLiteral("No browser could open the page.");
    showNote();
}

void SupportView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_editor->setFocus(Qt::OtherFocusReason);
}

void SupportView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A failure that comes once the page is gone belongs to no mail of its.
    m_opening.clear();
}
