#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// What the support form's message is about, and what Continue does with it: two categories open
// a page of the web site, the other three compose a mail to support.
namespace SupportForm {

enum class Category { help, review, feedback, feature, bug };

struct CategoryInfo
{
    Category category;
    QString rawValue;
    QString title;
    QString symbol;
    QString blurb; // shown in the empty editor
};

inline const QUrl siteUrl = QUrl(QStringLiteral("https://velmora.app/"));

// In list order.
[[nodiscard]] const QList<CategoryInfo> &categories();
[[nodiscard]] const CategoryInfo &info(Category category);
[[nodiscard]] std::optional<Category> fromRawValue(const QString &raw);

// Pages are always reachable; a mail needs a message that is more than blanks.
[[nodiscard]] bool canContinue(Category category, const QString &text);
// For a mail too long for its link, how many characters of the trimmed message it carries;
// nothing when the category opens a page or the mail carries all of it.
[[nodiscard]] std::optional<qsizetype> mailCut(
    Category category, const QString &text, const QString &system, const QString &shortVersion);
// The web page or the mail link Continue opens; nothing when the mail cannot be built.
[[nodiscard]] std::optional<QUrl> continueTarget(
    Category category, const QString &text, const QString &system, const QString &shortVersion);

} // namespace SupportForm
