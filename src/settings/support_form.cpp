#include "settings/support_form.h"

#include "settings/mailto_link.h"

namespace SupportForm {

const QList<CategoryInfo> &categories()
{
    static const QList<CategoryInfo> list = {
        {Category::help, QStringLiteral("help"), QStringLiteral("App help"), QStringLiteral("text.bubble"),
            QStringLiteral("Browse the questions on velmora.app, or tell us what you're stuck on\u2026")},
        {Category::review, QStringLiteral("review"), QStringLiteral("App review"), QStringLiteral("star"),
            QStringLiteral("Enjoying Velmora? A short review helps a lot. Continue opens the site\u2026")},
        {Category::feedback, QStringLiteral("feedback"), QStringLiteral("General Feedback"),
            QStringLiteral("bubble.left"), QStringLiteral("Thank you for leaving a Feedback!\u2026")},
        {Category::feature, QStringLiteral("feature"), QStringLiteral("Feature Request"), QStringLiteral("lightbulb"),
            QStringLiteral("What should the notch do next?\u2026")},
        {Category::bug, QStringLiteral("bug"), QStringLiteral("Bug Report"), QStringLiteral("ladybug"),
            QStringLiteral("What happened, and what did you expect? Steps to reproduce help most\u2026")},
    };
    return list;
}

const CategoryInfo &info(Category category)
{
    return categories().at(static_cast<int>(category));
}

std::optional<Category> fromRawValue(const QString &raw)
{
    for (const CategoryInfo &c : categories())
        if (c.rawValue == raw)
            return c.category;
    return std::nullopt;
}

namespace {
bool opensPage(Category category)
{
    return category == Category::help || category == Category::review;
}
} // namespace

bool canContinue(Category category, const QString &text)
{
    return opensPage(category) || !text.trimmed().isEmpty();
}

std::optional<qsizetype> mailCut(
    Category category, const QString &text, const QString &system, const QString &shortVersion)
{
    if (opensPage(category))
        return std::nullopt;
    const QString &title = info(category).title;
    const qsizetype carried = MailtoLink::formMailCarries(title, text, system, shortVersion);
    if (carried == QStringView(text).trimmed().size())
        return std::nullopt;
    return carried;
}

std::optional<QUrl> continueTarget(
    Category category, const QString &text, const QString &system, const QString &shortVersion)
{
    if (category == Category::help) {
        QUrl faq = siteUrl;
        faq.setFragment(QStringLiteral("faq"));
        return faq;
    }
    if (category == Category::review)
        return siteUrl;
    return MailtoLink::formMail(info(category).title, text, system, shortVersion);
}

} // namespace SupportForm
