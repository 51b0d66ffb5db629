/*
 * Turns address texts into QUrls, giving an empty QUrl for any text that fails a check.
 */
#include "DvdGui/common/SiteUrls.h"

QUrl MakeSiteUrl(const std::string& text) {
  QUrl url(QString::fromStdString(text).trimmed(), QUrl::StrictMode);
  if (!url.isValid() || url.scheme() != "https" || url.host().isEmpty()) return QUrl();
  return url;
}

QUrl MakeMailUrl(const std::string& text) {
  QString value = QString::fromStdString(text).trimmed();
  if (value.isEmpty()) return QUrl();
  if (!value.startsWith("mailto:", Qt::CaseInsensitive)) value.prepend("mailto:");
  QUrl url(value, QUrl::StrictMode);
  const QString address = url.path();
  // path() is decoded, so "%20" in the address counts as a space.
  if (!url.isValid() || url.scheme() != "mailto" || url.hasQuery() || url.hasFragment() || address.count('@') != 1 ||
      address.startsWith('@') || address.endsWith('@') || address.contains(' '))
    return QUrl();
  return url;
}
