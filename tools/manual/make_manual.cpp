// make_manual SOURCE.html OUTPUT.pdf: lays out the user manual, written in the HTML that Qt's rich text
// understands, with the pictures it names beside it, onto A4 pages with page numbers and writes the PDF.
// Runs at build time without a screen (the offscreen platform).
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextDocument>
#include <QUrl>

#include <filesystem>
#include <iostream>
#include <system_error>

namespace {

constexpr int kResolution = 300;      // dots per inch of the PDF's drawing (its text and pictures stay sharp)
constexpr qreal kPrinterMarginMm = 2; // the paper's edge; the text keeps 2 cm more (QTextDocument::print)

/// Gives `document` every picture that `html` names, read from beside `source`; false (after saying which)
/// when one is missing or unreadable. The pictures are handed over rather than found through a base URL
/// because QTextDocument::print() lays out a copy of the document, which would not find them.
bool AddPictures(QTextDocument& document, const QString& html, const QFileInfo& source) {
    bool all = true;
    static const QRegularExpression picture(QStringLiteral(R"re(<img[^>]*\ssrc="([^"]+)")re"));
    for (auto match = picture.globalMatch(html); match.hasNext();) {
        const QString name = match.next().captured(1);
        const QImage image(source.dir().filePath(name));
        if (image.isNull()) {
            std::cerr << "make_manual: " << source.filePath().toStdString() << " names the picture "
                      << name.toStdString() << ", which is missing or unreadable\n";
            all = false;
        }
        document.addResource(QTextDocument::ImageResource, QUrl(name), image);
    }
    return all;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make_manual SOURCE.html OUTPUT.pdf\n";
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QFileInfo source(QString::fromLocal8Bit(argv[1]));
    const QString output = QString::fromLocal8Bit(argv[2]);

    QFile file(source.filePath());
    if (!file.open(QIODevice::ReadOnly)) {
        std::cerr << "make_manual: cannot read " << source.filePath().toStdString() << "\n";
        return 1;
    }
    const QString html = QString::fromUtf8(file.readAll());
    QTextDocument document;
    if (!AddPictures(document, html, source))
        return 1;
    document.setHtml(html);

    // Written beside the output and renamed when complete, so that a failed run leaves no half a manual.
    const QString partial = output + QStringLiteral(".part");
    {
        QPdfWriter writer(partial);
        writer.setTitle(document.metaInformation(QTextDocument::DocumentTitle));
        writer.setCreator(QStringLiteral("Corvane"));
        writer.setResolution(kResolution);
        // QTextDocument::print() adds its own 2 cm margin and the page numbers inside the page
        writer.setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                        QMarginsF(kPrinterMarginMm, kPrinterMarginMm, kPrinterMarginMm, kPrinterMarginMm),
                        QPageLayout::Millimeter));
        document.print(&writer);
    }
    std::error_code renamed;
    const bool written = QFileInfo(partial).size() > 0;
    if (written)
        std::filesystem::rename(partial.toStdString(), output.toStdString(), renamed);
    if (!written || renamed) {
        std::cerr << "make_manual: cannot write " << output.toStdString() << "\n";
        QFile::remove(partial);
        return 1;
    }
    return 0;
}
