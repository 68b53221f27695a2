/*
 * Blocks each web request whose URL scheme, compared case-insensitively, is outside a fixed list
 * of local schemes; all others pass.
 */
#include "common/LocalContentInterceptor.h"

#include <QStringList>

namespace corvane::ui {

void LocalContentInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info) {
    static const QStringList localSchemes = {"file", "data", "about", "qrc", "blob"};
    if (!localSchemes.contains(info.requestUrl().scheme(), Qt::CaseInsensitive))
        info.block(true);
}

} // namespace corvane::ui
