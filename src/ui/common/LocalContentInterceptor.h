#pragma once
// Keeps a web view that shows a mail or a template to local content: nothing is fetched from the net.

#include <QWebEngineUrlRequestInterceptor>

namespace corvane::ui {

/// Blocks every request whose scheme is not a local one (file, data, about, qrc, blob).
class LocalContentInterceptor : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;
};

} // namespace corvane::ui
