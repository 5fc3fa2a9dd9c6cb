#include "components/kit_styles.h"

namespace KitStyle {

namespace {
QColor white(double opacity)
{
    return NotchTheme::withOpacity(QColor(Qt::white), opacity);
}
QColor black(double opacity = 1.0)
{
    return NotchTheme::withOpacity(QColor(Qt::black), opacity);
}
QFont tracked(QFont font, double tracking)
{
    font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return font;
}
} // namespace

const Pressable &pressable()
{
    static const Pressable st {4, 0.94, 0.8, NotchTheme::snappy};
    return st;
}

const CapsuleButton &primaryButton()
{
    static const CapsuleButton st {
        .font = NotchTheme::font(12, QFont::DemiBold),
        .paddingH = 14,
        .paddingV = 7,
        .iconSpacing = 6,
        .pressedScale = 0.96,
        .fill = NotchTheme::accent(),
        .fillOver = NotchTheme::accent(),
        .fillSelected = NotchTheme::accent(),
        .pressedFillOpacity = 0.8,
        .labelColor = black(),
        .labelSelected = black(),
        .spring = NotchTheme::snappy,
    };
    return st;
}

const CapsuleButton &chipButton()
{
    static const CapsuleButton st {
        .font = NotchTheme::font(12, QFont::DemiBold),
        .paddingH = 12,
        .paddingV = 7,
        .iconSpacing = 5,
        .pressedScale = 0.96,
        .fill = NotchTheme::surfaceStrong(),
        .fillOver = NotchTheme::surfaceHover(),
        .fillSelected = QColor(Qt::white),
        .pressedFillOpacity = 1.0,
        .labelColor = NotchTheme::label(),
        .labelSelected = black(),
        .spring = NotchTheme::snappy,
    };
    return st;
}

const CapsuleButton &prominentChip()
{
    static const CapsuleButton st {
        .font = NotchTheme::font(12, QFont::DemiBold),
        .paddingH = 14,
        .paddingV = 7,
        .iconSpacing = 6,
        .pressedScale = 0.96,
        .fill = QColor(Qt::white),
        .fillOver = QColor(Qt::white),
        .fillSelected = QColor(Qt::white),
        .pressedFillOpacity = 0.85,
        .labelColor = black(),
        .labelSelected = black(),
        .spring = NotchTheme::snappy,
    };
    return st;
}

const CircleIconButton &circleIconButton()
{
    static const CircleIconButton st {0.42, QFont::DemiBold, NotchTheme::surfaceHover(), 115, 110, &pressable()};
    return st;
}

const StatusTag &statusTag()
{
    static const StatusTag st {
        .upperFont = NotchTheme::eyebrow(),
        .upperTracking = 1.0,
        .plainFont = NotchTheme::font(11, QFont::DemiBold),
        .paddingH = 8,
        .paddingV = 3,
        .fillOpacity = 0.16,
    };
    return st;
}

const SectionTitle &sectionTitle()
{
    static const SectionTitle st {14, NotchTheme::sectionTitle(), NotchTheme::label(), 8};
    return st;
}

const Eyebrow &eyebrow()
{
    static const Eyebrow st {tracked(NotchTheme::eyebrow(), 1.2), 1.2, NotchTheme::tertiaryLabel()};
    return st;
}

const Hairline &hairline()
{
    static const Hairline st {NotchTheme::divider(), 1};
    return st;
}

const TitleSubtitle &titleSubtitle()
{
    static const TitleSubtitle st {
        NotchTheme::rowTitle(), NotchTheme::label(), NotchTheme::caption(), NotchTheme::secondaryLabel(), 2};
    return st;
}

const EmptyState &emptyState()
{
    static const EmptyState st {
        .iconSide = 26,
        .iconColor = NotchTheme::secondaryLabel(),
        .iconBottomPadding = 4,
        .textFont = NotchTheme::font(17, QFont::DemiBold),
        .textColor = NotchTheme::label(),
        .subtitleFont = NotchTheme::body(),
        .subtitleColor = NotchTheme::secondaryLabel(),
        .spacing = 6,
    };
    return st;
}

const EmptyState &compactEmptyState()
{
    static const EmptyState st {
        .iconSide = 26,
        .iconColor = NotchTheme::tertiaryLabel(),
        .iconBottomPadding = 7,
        .textFont = NotchTheme::font(13, QFont::DemiBold),
        .textColor = NotchTheme::secondaryLabel(),
        .subtitleFont = NotchTheme::caption(),
        .subtitleColor = NotchTheme::tertiaryLabel(),
        .spacing = 3,
        .minimumHeight = 90,
    };
    return st;
}

const EmptyState &columnEmptyState()
{
    static const EmptyState st {
        .iconSide = 24,
        .iconColor = NotchTheme::tertiaryLabel(),
        .iconBottomPadding = 4.5,
        .textFont = NotchTheme::body(),
        .textColor = NotchTheme::secondaryLabel(),
        .subtitleFont = NotchTheme::caption(),
        .subtitleColor = NotchTheme::tertiaryLabel(),
        .spacing = 4.5,
        .lift = 6.75,
    };
    return st;
}

const PermissionPrompt &permissionPrompt()
{
    static const PermissionPrompt st {28, NotchTheme::secondaryLabel(), NotchTheme::body(),
        NotchTheme::secondaryLabel(), 10, 20, 12, NotchTheme::caption(), NotchTheme::tertiaryLabel(), 18, 20};
    return st;
}

const QuickAddField &quickAddField()
{
    static const QuickAddField st {
        .symbol = QStringLiteral("plus.circle.fill"),
        .iconSide = 16,
        .iconFocused = NotchTheme::accent(),
        .iconIdle = NotchTheme::tertiaryLabel(),
        .font = NotchTheme::body(),
        .textColor = NotchTheme::label(),
        .placeholderColor = NotchTheme::tertiaryLabel(),
        .paddingH = 12,
        .paddingV = 8,
        .spacing = 8,
        .radius = 10,
        .fill = NotchTheme::field(),
        .spring = NotchTheme::snappy,
    };
    return st;
}

const RowBackground &rowBackground()
{
    static const RowBackground st {
        8, 8, 10, white(0.1), white(0.06), 8, 0, NotchTheme::divider(), false, true, NotchTheme::snappy};
    return st;
}

const RowBackground &listRow()
{
    static const RowBackground st {0, 0, 8, NotchTheme::withOpacity(NotchTheme::label(), 0.08),
        NotchTheme::withOpacity(NotchTheme::label(), 0.05), 8, 8, NotchTheme::hairline(), true, false,
        NotchTheme::snappy};
    return st;
}

const RowBackground &cardRow()
{
    static const RowBackground st {0, 0, 10, NotchTheme::withOpacity(NotchTheme::label(), 0.10),
        NotchTheme::withOpacity(NotchTheme::label(), 0.05), 8, 8, NotchTheme::hairline(), true, false,
        NotchTheme::snappy};
    return st;
}

const ProgressRing &progressRing()
{
    static const ProgressRing st {white(0.14), 0.001, 0.55, 10, NotchTheme::content};
    return st;
}

const TickGauge &tickGauge()
{
    static const TickGauge st {white(0.14), NotchTheme::content};
    return st;
}

const DialRing &dialRing()
{
    static const DialRing st {
        .tickWidth = 1.5,
        .majorEvery = 5,
        .majorLength = 8,
        .minorLength = 5,
        .majorColor = white(0.28),
        .minorColor = white(0.14),
        .tickInset = 14,
        .track = white(0.1),
        .minProgress = 0.0001,
        .knobScale = 2.2,
        .knob = QColor(Qt::white),
        .knobShadow = black(0.4),
        .knobShadowRadius = 3,
        .knobShadowOffsetY = 1,
        .spring = NotchTheme::content,
    };
    return st;
}

const DonutChart &donutChart()
{
    static const DonutChart st {white(0.08), 10, 0.0001};
    return st;
}

const SegmentedBar &segmentedBar()
{
    static const SegmentedBar st {3, 4, 0.0001};
    return st;
}

const ThinBar &thinBar()
{
    static const ThinBar st {white(0.1), NotchTheme::content};
    return st;
}

const SessionBlocks &sessionBlocks()
{
    static const SessionBlocks st {
        .spacing = 4,
        .groupSize = 4,
        .groupGap = 5,
        .empty = white(0.12),
        .overflowFont = NotchTheme::font(11),
        .overflowColor = NotchTheme::secondaryLabel(),
        .overflowPadding = 2,
        .spring = NotchTheme::snappy,
    };
    return st;
}

const AudioBars &audioBars()
{
    static const AudioBars st {
        .barCount = 4,
        .barWidth = 2.5,
        .barRadius = 1.2,
        .spacing = 2,
        .height = 12,
        .minBarHeight = 2.5,
        .stillHeight = 3.36,
        .minAmplitude = 0.35,
        .swing = 0.65,
        .frameSeconds = 1.0 / 30.0,
        .transitionSeconds = 0.2,
    };
    return st;
}

const Glass &glassRegular()
{
    static const Glass st {
        NotchTheme::withOpacity(NotchTheme::panelTop(), 0.6),
        NotchTheme::withOpacity(NotchTheme::panelBottom(), 0.72),
        white(0.10),
        white(0.05),
    };
    return st;
}

const Glass &glassDense()
{
    static const Glass st {
        NotchTheme::withOpacity(NotchTheme::panelTop(), 0.9),
        NotchTheme::withOpacity(NotchTheme::panelBottom(), 0.94),
        white(0.08),
        white(0.04),
    };
    return st;
}

} // namespace KitStyle
