#pragma once

#include "components/notch_theme.h"

#include <QColor>
#include <QFont>
#include <QString>

// Plain style structs, one per kind of kit widget, with the named instances every view uses.
// Widgets keep a const reference to their style; their paint code holds no literals.
namespace KitStyle {

// Press feedback without a look of its own: the content shrinks and fades while held.
struct Pressable
{
    double iconSpacing; // between a label's symbol and text
    double pressedScale;
    double pressedOpacity;
    NotchTheme::Spring spring;
};

// A label in a capsule: primary buttons and chips.
struct CapsuleButton
{
    QFont font;
    double paddingH;
    double paddingV;
    double iconSpacing;
    double pressedScale;
    QColor fill; // at rest (a primary button replaces it with its tint)
    QColor fillOver; // under the pointer
    QColor fillSelected; // when selected
    double pressedFillOpacity;
    QColor labelColor;
    QColor labelSelected;
    NotchTheme::Spring spring;
};

struct CircleIconButton
{
    double symbolScale; // of the circle's side
    QFont::Weight symbolWeight;
    QColor fillOver; // under the pointer, for a button on a neutral surface
    // Under the pointer a coloured or white fill keeps its colour: lighter by this factor (as
    // QColor::lighter takes it), or darker by the other when it is already at full brightness.
    int tintedLighter;
    int brightDarker;
    const Pressable *press;
};

struct StatusTag
{
    QFont upperFont;
    double upperTracking;
    QFont plainFont;
    double paddingH;
    double paddingV;
    double fillOpacity;
};

struct SectionTitle
{
    double iconSide;
    QFont titleFont;
    QColor color;
    double spacing;
};

struct Eyebrow
{
    QFont font;
    double tracking;
    QColor color;
};

struct Hairline
{
    QColor color;
    int thickness;
};

struct TitleSubtitle
{
    QFont titleFont;
    QColor titleColor;
    QFont subtitleFont;
    QColor subtitleColor;
    double spacing;
};

struct EmptyState
{
    double iconSide;
    QColor iconColor;
    double iconBottomPadding;
    QFont textFont;
    QColor textColor;
    QFont subtitleFont;
    QColor subtitleColor;
    double spacing;
    int minimumHeight = 0; // never squeezed below this
    double lift = 0; // how far the content sits above the middle
};

struct PermissionPrompt
{
    double iconSide;
    QColor iconColor;
    QFont textFont;
    QColor textColor;
    double spacing; // symbol to message
    double textHeight; // the message's line
    double buttonGap; // message to button
    QFont detailFont; // the optional line under the message (a path)
    QColor detailColor;
    double detailHeight;
    double detailInset; // kept clear on each side of the detail
};

struct QuickAddField
{
    QString symbol;
    double iconSide;
    QColor iconFocused;
    QColor iconIdle;
    QFont font;
    QColor textColor;
    QColor placeholderColor;
    double paddingH;
    double paddingV;
    double spacing;
    double radius;
    QColor fill;
    NotchTheme::Spring spring;
};

struct RowBackground
{
    double paddingH;
    double paddingV;
    double radius;
    QColor fillHighlighted;
    QColor fillOver;
    double separatorIndent; // from the left edge
    double separatorEndIndent; // from the right edge
    QColor separatorColor;
    bool separatorHidesWhenLit; // a highlighted or hovered row drops its hairline
    bool animated; // fills follow the spring rather than change at once
    NotchTheme::Spring spring;
};

struct ProgressRing
{
    QColor track;
    double minProgress;
    double glowOpacity;
    double glowRadius;
    NotchTheme::Spring spring;
};

struct TickGauge
{
    QColor unlit;
    NotchTheme::Spring spring;
};

struct DialRing
{
    double tickWidth;
    int majorEvery;
    double majorLength;
    double minorLength;
    QColor majorColor;
    QColor minorColor;
    double tickInset; // from the ring's inner edge
    QColor track;
    double minProgress;
    double knobScale; // of the line width
    QColor knob;
    QColor knobShadow;
    double knobShadowRadius;
    double knobShadowOffsetY;
    NotchTheme::Spring spring;
};

struct DonutChart
{
    QColor track;
    double miterLimit;
    double minTotal;
};

struct SegmentedBar
{
    double spacing;
    double minSegmentWidth;
    double minTotal;
};

struct ThinBar
{
    QColor track;
    NotchTheme::Spring spring;
};

struct SessionBlocks
{
    double spacing;
    int groupSize;
    double groupGap;
    QColor empty;
    QFont overflowFont;
    QColor overflowColor;
    double overflowPadding;
    NotchTheme::Spring spring;
};

struct AudioBars
{
    int barCount;
    double barWidth;
    double barRadius;
    double spacing;
    double height;
    double minBarHeight;
    double stillHeight;
    double minAmplitude; // share of the height always drawn while playing
    double swing; // share of the height the sine moves
    double frameSeconds;
    double transitionSeconds;
};

struct Glass
{
    QColor top;
    QColor bottom;
    QColor rim;
    QColor sheen;
};

[[nodiscard]] const Pressable &pressable();
[[nodiscard]] const CapsuleButton &primaryButton();
[[nodiscard]] const CapsuleButton &chipButton();
[[nodiscard]] const CapsuleButton &prominentChip();
[[nodiscard]] const CircleIconButton &circleIconButton();
[[nodiscard]] const StatusTag &statusTag();
[[nodiscard]] const SectionTitle &sectionTitle();
[[nodiscard]] const Eyebrow &eyebrow();
[[nodiscard]] const Hairline &hairline();
[[nodiscard]] const TitleSubtitle &titleSubtitle();
[[nodiscard]] const EmptyState &emptyState();
// Smaller and quieter, for a list column beside other content.
[[nodiscard]] const EmptyState &compactEmptyState();
// Quieter still, for a narrow side column.
[[nodiscard]] const EmptyState &columnEmptyState();
[[nodiscard]] const PermissionPrompt &permissionPrompt();
[[nodiscard]] const QuickAddField &quickAddField();
[[nodiscard]] const RowBackground &rowBackground();
// Rows of a page's own lists: fills at once, the hairline drops while a row is lit.
[[nodiscard]] const RowBackground &listRow();
// Selectable rows standing apart, without hairlines (the notes list).
[[nodiscard]] const RowBackground &cardRow();
[[nodiscard]] const ProgressRing &progressRing();
[[nodiscard]] const TickGauge &tickGauge();
[[nodiscard]] const DialRing &dialRing();
[[nodiscard]] const DonutChart &donutChart();
[[nodiscard]] const SegmentedBar &segmentedBar();
[[nodiscard]] const ThinBar &thinBar();
[[nodiscard]] const SessionBlocks &sessionBlocks();
[[nodiscard]] const AudioBars &audioBars();
// Opacity of the glass: the regular look and a denser one for busy backdrops.
[[nodiscard]] const Glass &glassRegular();
[[nodiscard]] const Glass &glassDense();

} // namespace KitStyle
