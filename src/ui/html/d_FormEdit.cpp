/*
 * Implements a step-by-step form editor over a template page held by html::FormEditor (m_editor),
 * which exists only when the constructor could read the working folder's index.html. showStep
 * draws one step: it writes the item alone to an item page shown in the web view, sets the step
 * picture, the caption and the buttons, and fills the text box from the step's styled runs. Moving
 * between steps first runs applyStep, which writes the box into the page only if its runs differ
 * from m_shownRuns. Picture, address and colour changes go into the page at once and set
 * m_changed. Done hands the page to FinishEditorRun.
 */
#include "html/d_FormEdit.h"

#include "app/FolderHelpers.h"
#include "app/TextHelpers.h"
#include "common/FileDialog.h"
#include "common/LocalContentInterceptor.h"
#include "common/MessageBox.h"
#include "common/UiText.h"
#include "html/EditorRun.h"
#include "html/FormEditStep.h"
#include "html/TemplateLibrary.h"
#include "html/d_GraphicEdit.h"
#include "html/d_TextStyle.h"
#include "html/d_UrlSetting.h"
#include "mail/ProjectFile.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <fstream>
#include <iterator>
#include <sstream>

namespace corvane::ui {

namespace fs = std::filesystem;

namespace {

constexpr QSize kStepPictureSize(240, 180);

// Accepts names ending in .jpg, .jpeg, .bmp, .gif or .png in any case; for example "a.JPEG"
// matches and "a.tiff" does not.
bool IsPictureFile(const QString& path) {
    static const QRegularExpression suffix(R"(\.(jpe?g|bmp|gif|png)$)",
                                           QRegularExpression::CaseInsensitiveOption);
    return suffix.match(path).hasMatch();
}

} // namespace

d_FormEdit::d_FormEdit(const app::Folders& folders, const std::string& templateName,
                       std::vector<std::string> files, const QFont& baseFont, QWidget* parent)
    : QDialog(parent), m_working(app::WizardPreviewFolder(folders)),
      m_mainPreview(app::MainPreviewFolder(folders)),
      m_templateFolder(html::FindTemplateFolder(html::LibraryFolder(folders), templateName)),
      m_baseFont(baseFont) {
    setObjectName("d_FormEdit");
    setWindowTitle(tr("HTML Form Editor"));
    setSizeGripEnabled(true);
    resize(980, 700);

    m_caption = new QLabel(this);
    m_caption->setObjectName("caption");
    m_caption->setWordWrap(true);
    QFont captionFont = m_caption->font();
    captionFont.setBold(true);
    m_caption->setFont(captionFont);
    m_caption->setTextFormat(Qt::PlainText);
    m_caption->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_stepNumber = new QLabel(this);
    m_stepNumber->setObjectName("stepNumber");

    m_itemView = new QWebEngineView(this);
    m_itemView->setObjectName("itemView");
    m_itemView->setAccessibleName(tr("The item as it looks"));
    // The interceptor is installed on the item view's page, so it applies to every load of the
    // item page.
    m_itemView->page()->setUrlRequestInterceptor(new LocalContentInterceptor(m_itemView));
    m_itemView->setFocusPolicy(Qt::NoFocus);
    m_itemView->setMinimumSize(420, 260);

    m_stepPicture = new QLabel(this);
    m_stepPicture->setObjectName("stepPicture");
    m_stepPicture->setAccessibleName(tr("Picture of the step"));
    m_stepPicture->setFixedSize(kStepPictureSize);
    m_stepPicture->setAlignment(Qt::AlignCenter);
    m_stepPicture->setFrameShape(QFrame::StyledPanel);
    m_stepPicture->setWordWrap(true);
    m_stepPicture->setText(tr("The template has no picture of this step."));

    const auto button = [this](const QString& text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        // Without auto-default, Enter in the dialog still goes to Next rather than to whichever
        // button was focused last.
        b->setAutoDefault(false);
        return b;
    };
    m_select = button(tr("&Select..."), "selectButton");
    m_url = button(tr("&Url..."), "urlButton");
    m_style = button(tr("&Text/Color Settings..."), "styleButton");
    m_back = button(tr("<< &Go Back"), "backButton");
    m_next = new QPushButton(this);
    m_next->setObjectName("nextButton");
    m_next->setDefault(true);
    auto* cancel = button(tr("Cancel"), "cancelButton");

    m_text = new QTextEdit(this);
    m_text->setObjectName("richText");
    m_text->setAcceptRichText(false); // pasted text takes the box's style, not another program's
    m_text->setTabChangesFocus(true);
    m_text->document()->setDefaultFont(m_baseFont);
    m_text->setMinimumHeight(120);
    m_text->installEventFilter(this);
    m_typing = new QTimer(this);
    m_typing->setSingleShot(true);
    // Each textChanged restarts this single-shot timer, so showTypedText runs once, 400 ms after
    // the last change.
    m_typing->setInterval(400);
    connect(m_typing, &QTimer::timeout, this, &d_FormEdit::showTypedText);
    connect(m_text, &QTextEdit::textChanged, m_typing, qOverload<>(&QTimer::start));

    auto* side = new QVBoxLayout;
    side->addWidget(m_stepPicture);
    side->addWidget(m_select);
    side->addWidget(m_url);
    side->addWidget(m_style);
    side->addStretch();
    auto* middle = new QHBoxLayout;
    middle->addWidget(m_itemView, 1);
    middle->addLayout(side);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_stepNumber);
    bottom->addStretch();
    bottom->addWidget(m_back);
    bottom->addWidget(m_next);
    bottom->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_caption);
    layout->addLayout(middle, 3);
    auto* textLabel = new QLabel(
        tr("T&ext of the item (select a part, then Text/Color Settings to style it or make it a link):"),
        this);
    textLabel->setBuddy(m_text);
    layout->addWidget(textLabel);
    layout->addWidget(m_text, 1);
    layout->addLayout(bottom);

    connect(m_select, &QPushButton::clicked, this, &d_FormEdit::selectPicture);
    connect(m_url, &QPushButton::clicked, this, &d_FormEdit::enterUrl);
    connect(m_style, &QPushButton::clicked, this, &d_FormEdit::editStyle);
    connect(m_back, &QPushButton::clicked, this, [this] { moveBy(-1); });
    connect(m_next, &QPushButton::clicked, this, &d_FormEdit::accept);
    connect(cancel, &QPushButton::clicked, this, &d_FormEdit::reject);

    std::string why;
    const std::optional<std::string> page = mail::ReadWholeFile(m_working / "index.html", &why);
    // On failure the constructor returns before m_editor is set; every method that reaches the
    // editor checks m_editor or runs only from the shown dialog, which the caller does not open
    // while problem() is non-empty.
    if (!page) {
        m_problem = tr("The template page could not be read:\n%1\n%2")
                        .arg(PathToQ(m_working / "index.html"), QString::fromStdString(why));
        return;
    }
    m_editor.emplace(*page, std::move(files));
    showStep(0);
}

void d_FormEdit::goToStep(int index) {
    if (!m_editor)
        return;
    applyStep();
    showStep(index);
}

void d_FormEdit::writeItemPage(const html::EditorStep& step) {
    // The file is removed and then written anew with trunc, so nothing from an earlier item is
    // left in it.
    const fs::path itemPage = m_working / html::kItemPageName;
    std::error_code ignored;
    fs::remove(itemPage, ignored);
    std::ofstream out(itemPage, std::ios::binary | std::ios::trunc);
    out << "<meta charset=\"utf-8\">\n"; // the page is UTF-8, and so is the item taken out of it
    // The item alone on the colours it has in the page: a white text of a dark box stays visible.
    const html::Backdrop backdrop = m_editor->backdrop();
    if (backdrop.background || backdrop.text) {
        out << "<style>body{";
        if (backdrop.background)
            out << "background-color:" << html::ColourText(*backdrop.background) << ";";
        if (backdrop.text)
            out << "color:" << html::ColourText(*backdrop.text) << ";";
        out << "}</style>\n";
    }
    // The step's content is written as it stands, after the optional style block.
    out << step.content;
    // A background item is an opening tag alone, which shows nothing by itself: an area below it shows
    // the colour or the picture that the item gives.
    if (step.kind == html::ItemKind::BackgroundColour && step.colour)
        out << "<div style=\"height:85vh;background-color:#" << html::ColourText(*step.colour).substr(1)
            << "\"></div>";
    else if (step.kind == html::ItemKind::BackgroundImage && !step.oldValue.empty())
        out << "<div style=\"height:85vh;background-image:url('" << app::EscapeHtml(step.oldValue)
            << "')\"></div>";
    out.close();
    // The counter is shared by all editors, and each call raises it, so the addresses run
    // "?shown=1", "?shown=2" and so on; the view sees a new address and loads the file again
    // instead of keeping its old page.
    static int shown = 0; // a new address each time, so that the view reads the file again
    QUrl url = QUrl::fromLocalFile(PathToQ(itemPage));
    url.setQuery(QString("shown=%1").arg(++shown));
    m_itemView->setUrl(url);
}

void d_FormEdit::showStep(int index) {
    if (!m_editor)
        return;
    const int count = m_editor->count();
    // The index is clamped into range: with 5 steps, 7 becomes 4 and -1 becomes 0; with no steps
    // the upper bound is max(0, -1) = 0.
    m_editor->show(std::clamp(index, 0, std::max(0, count - 1)));
    const html::EditorStep step = m_editor->step();
    writeItemPage(step);
    const fs::path picture =
        html::StepPicturePath(m_templateFolder, static_cast<std::size_t>(m_editor->index()));
    std::error_code ec;
    if (!m_templateFolder.empty() && fs::is_regular_file(picture, ec)) {
        const QPixmap pixmap(PathToQ(picture));
        if (!pixmap.isNull())
            m_stepPicture->setPixmap(
                pixmap.scaled(kStepPictureSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    // With no items, the step number is blank and Next reads Done, so one click finishes the run.
    m_caption->setText(count == 0 ? tr("This template has no items to change. Done takes it as it is.")
                                  : ToQ(step.caption));
    m_stepNumber->setText(count == 0 ? QString() : tr("Step %1 of %2").arg(m_editor->index() + 1).arg(count));
    m_back->setEnabled(step.canGoBack);
    m_next->setText(step.last || count == 0 ? tr("&Done") : tr("&Next>>"));
    const bool picture_step = count > 0 && m_editor->takesPicture();
    const bool text_step = count > 0 && step.kind == html::ItemKind::Text;
    m_select->setEnabled(picture_step);
    m_url->setEnabled(picture_step);
    m_style->setEnabled(count > 0 &&
                        (step.kind == html::ItemKind::Text || step.kind == html::ItemKind::BackgroundColour));
    m_text->setEnabled(text_step);
    QPalette colours = palette();
    // Only a text step takes the page's colours into the box, so white text on a dark page stays
    // readable there; other steps use the dialog's palette.
    if (const html::Backdrop backdrop = m_editor->backdrop(); text_step) {
        if (backdrop.background)
            colours.setColor(QPalette::Base, QColor::fromRgb(*backdrop.background));
        if (backdrop.text)
            colours.setColor(QPalette::Text, QColor::fromRgb(*backdrop.text));
    }
    m_text->setPalette(colours);
    if (text_step) {
        setBoxRuns(step.text);
        m_text->setFocus();
    } else {
        m_text->clear();
        m_next->setFocus();
    }
    // The runs are read back from the box rather than copied from step.text, so a later boxRuns()
    // comparison sees no change until the user edits.
    m_shownRuns = boxRuns();
    // The item page was just written for this step, so a pending typing update is dropped.
    m_typing->stop();
}

void d_FormEdit::showTypedText() {
    if (!m_editor || m_editor->count() == 0 || m_editor->step().kind != html::ItemKind::Text)
        return;
    html::EditorStep step = m_editor->step();
    const std::vector<html::RichRun> runs = boxRuns();
    // Untouched runs keep the item's own markup in the preview; only edited runs are turned into
    // HTML with the base font's family.
    if (runs != m_shownRuns)
        step.content = html::RichTextToHtml(runs, FromQ(m_baseFont.family()));
    writeItemPage(step);
}

bool d_FormEdit::eventFilter(QObject* watched, QEvent* event) {
    // Alt with a letter is a button's key: where no button has it, the letter must not land in the text.
    if (watched == m_text && event->type() == QEvent::KeyPress) {
        const auto modifiers = static_cast<QKeyEvent*>(event)->modifiers();
        // Ctrl+Alt is let through, so characters typed with that combination still reach the box.
        if ((modifiers & Qt::AltModifier) && !(modifiers & Qt::ControlModifier))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void d_FormEdit::applyStep() {
    if (!m_editor || m_editor->count() == 0 || m_editor->step().kind != html::ItemKind::Text)
        return;
    const std::vector<html::RichRun> runs = boxRuns();
    // Compared by runs, not by text: a style-only change also counts as an edit.
    if (runs == m_shownRuns) // untouched: the page keeps the item's own markup
        return;
    m_editor->applyText(runs, FromQ(m_baseFont.family()));
    // The applied runs become the new baseline, so going back and forward without typing does not
    // write them again.
    m_shownRuns = runs;
    m_changed = true;
}

void d_FormEdit::moveBy(int delta) {
    // Go Back and Next both pass through goToStep, so the current text is applied before the step
    // changes.
    goToStep(m_editor->index() + delta);
}

void d_FormEdit::accept() {
    if (!m_editor)
        return;
    // Next is the default button and is connected here, so Enter or Next on any step but the last
    // only moves forward. Only on the last step, or with no steps, does it finish.
    if (!m_editor->step().last && m_editor->count() > 0) {
        moveBy(1);
        return;
    }
    applyStep();
    html::FinishedRun run = html::FinishEditorRun(m_editor->page(), m_working, m_mainPreview);
    // When finishing fails the dialog stays open and m_files is left unchanged.
    if (!run.done) {
        MessageBox::warn(this, windowTitle(),
                         tr("The HTML mail could not be finished; the mail keeps its earlier HTML body.\n%1")
                             .arg(ToQ(run.problem)));
        return;
    }
    m_files = std::move(run.files);
    QDialog::accept();
}

void d_FormEdit::reject() {
    // Typing in the current step is not yet applied, so it is compared with the shown runs here to
    // decide whether to ask.
    if (!m_changed && m_editor && m_editor->count() > 0 && m_editor->step().kind == html::ItemKind::Text)
        m_changed = boxRuns() != m_shownRuns;
    if (m_changed &&
        MessageBox::ask(this, windowTitle(), tr("Close the editor? The changes made in it are not kept.")) !=
            QMessageBox::Yes)
        return;
    QDialog::reject();
}

void d_FormEdit::deleteFromWorkingFolder(const std::optional<std::string>& name) {
    // A file the page still refers to is kept, so a picture used by two items is not removed when
    // one of them changes.
    if (!name || m_editor->refersTo(*name))
        return;
    if (const auto file = html::FileInFolder(m_working, *name)) {
        std::error_code ignored;
        fs::remove(*file, ignored);
    }
}

void d_FormEdit::selectPicture() {
    const html::EditorStep step = m_editor->step();
    const QString chosen = FileDialog::getOpenPictureName(this);
    if (chosen.isEmpty())
        return;
    if (!IsPictureFile(chosen)) {
        MessageBox::warn(this, windowTitle(),
                         tr("Only GIF, PNG, JPEG and BMP pictures can be chosen:\n%1").arg(chosen));
        return;
    }
    const QImage image(chosen);
    if (image.isNull()) {
        MessageBox::warn(this, windowTitle(), tr("The picture could not be read:\n%1").arg(chosen));
        return;
    }
    fs::path placed;
    if (step.kind == html::ItemKind::BackgroundImage) {
        // A background is taken as it is, under its own name made safe, never over another file.
        const fs::path source = PathFromQ(chosen);
        std::error_code ec;
        // A picture already in the working folder is used in place; any other is copied under a
        // name from CopiedPictureName.
        placed = source.parent_path() == m_working
                     ? source
                     : m_working / html::CopiedPictureName(m_working, source.filename().string());
        if (placed != source)
            fs::copy_file(source, placed, ec);
        if (ec) {
            MessageBox::warn(this, windowTitle(),
                             tr("The picture could not be copied:\n%1\n%2")
                                 .arg(chosen, QString::fromStdString(ec.message())));
            return;
        }
    } else {
        // Any other picture step goes through Graphic Edit, which fits the image into the item's
        // frame and saves the result in the working folder.
        d_GraphicEdit fit(image, m_editor->frame(), m_working, this);
        if (fit.exec() != QDialog::Accepted)
            return;
        placed = fit.savedFile();
    }
    // applyPicture returns the name the item had before, which is removed once the page no longer
    // refers to it.
    deleteFromWorkingFolder(m_editor->applyPicture(placed.string()));
    m_changed = true;
    showStep(m_editor->index());
}

void d_FormEdit::enterUrl() {
    const html::EditorStep step = m_editor->step();
    // The dialog starts with the old value only when that is a web address; a local file name is
    // not shown.
    d_UrlSetting dialog(html::IsWebAddress(step.oldValue) ? ToQ(step.oldValue) : QString(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const std::string entered = FromQ(dialog.url());
    // An empty entry passes this check, and ChangeToUrl decides what it means.
    if (!entered.empty() && !html::IsWebAddress(entered)) {
        MessageBox::warn(this, windowTitle(),
                         tr("A picture on the web is named by an address that starts with http:// or "
                            "https://. A picture of this computer is chosen with Select."));
        return;
    }
    const html::UrlChange change = html::ChangeToUrl(step.oldValue, entered);
    if (!change.changed)
        return;
    const std::optional<std::string> replaced = m_editor->applyPicture(entered);
    // Both the file named by the change and the name replaced in the page are offered for
    // deletion, and each one is removed only if the page no longer refers to it.
    deleteFromWorkingFolder(change.deleteFile);
    deleteFromWorkingFolder(replaced);
    m_changed = true;
    showStep(m_editor->index());
}

void d_FormEdit::editStyle() {
    const html::EditorStep step = m_editor->step();
    if (step.kind == html::ItemKind::BackgroundColour) {
        html::RichFormat colour;
        colour.color = step.colour;
        d_TextStyle dialog(colour, true, this);
        // A background colour step needs a colour; accepting the dialog without one changes
        // nothing.
        if (dialog.exec() != QDialog::Accepted || !dialog.format().color)
            return;
        m_editor->applyColour(*dialog.format().color);
        m_changed = true;
        showStep(m_editor->index());
        return;
    }
    if (step.kind != html::ItemKind::Text)
        return;
    QTextCursor cursor = m_text->textCursor();
    if (!cursor.hasSelection()) {
        MessageBox::inform(this, windowTitle(),
                           tr("Select the text to style first, then choose Text/Color Settings."));
        m_text->setFocus();
        return;
    }
    QTextCursor first(m_text->document());
    // A cursor's charFormat is the format of the character before its position, so one past the
    // selection start reads the first selected character.
    first.setPosition(cursor.selectionStart() + 1);
    const QTextCharFormat current = first.charFormat();
    d_TextStyle dialog(richFormat(current), false, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Only the selected text is restyled; the page takes it when the step is applied.
    cursor.setCharFormat(charFormat(dialog.format()));
    m_text->setFocus();
}

QTextCharFormat d_FormEdit::charFormat(const html::RichFormat& format) const {
    QTextCharFormat out;
    if (!format.face.empty())
        out.setFontFamilies(QStringList{ToQ(format.face)});
    // The size is stored in twips, 20 per point: with a 12-point base font baseTwips is 240, and a
    // height of 360 twips gives 18 points. The result is never below 1 point.
    if (format.size != html::kBaseSize) {
        const int baseTwips = m_baseFont.pointSize() * 20;
        out.setFontPointSize(std::max(1.0, html::HeightOfSize(format.size, baseTwips) / 20.0));
    }
    if (format.color)
        out.setForeground(QColor::fromRgb(*format.color));
    if (format.bold)
        out.setFontWeight(QFont::Bold);
    if (format.italic)
        out.setFontItalic(true);
    if (!format.link.empty()) {
        out.setAnchor(true);
        out.setAnchorHref(ToQ(format.link));
        out.setFontUnderline(true);
    }
    return out;
}

html::RichFormat d_FormEdit::richFormat(const QTextCharFormat& format) const {
    html::RichFormat out;
    const QStringList families = format.fontFamilies().toStringList();
    // The base font's family is left out, so text in the box's own font carries no face.
    if (!families.isEmpty() && families.front() != m_baseFont.family())
        out.face = FromQ(families.front());
    if (format.hasProperty(QTextFormat::FontPointSize))
        out.size = html::SizeOfHeight(qRound(format.fontPointSize() * 20), m_baseFont.pointSize() * 20);
    if (format.hasProperty(QTextFormat::ForegroundBrush) && format.foreground().style() != Qt::NoBrush)
        out.color = format.foreground().color().rgb() & 0xFFFFFFu;
    out.bold = format.fontWeight() >= QFont::Bold;
    out.italic = format.fontItalic();
    if (format.isAnchor())
        out.link = FromQ(format.anchorHref());
    return out;
}

std::vector<html::RichRun> d_FormEdit::boxRuns() const {
    std::vector<html::RichRun> runs;
    const auto append = [&runs](const std::string& text, const html::RichFormat& format) {
        // Neighbouring fragments with equal formats merge: "ab" and "c" in bold become one run
        // "abc".
        if (runs.empty() || !(runs.back().format == format))
            runs.push_back({"", format});
        runs.back().text += text;
    };
    const QTextDocument* document = m_text->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (block != document->begin()) // a line break takes the style of the text before it
            append("\n", runs.empty() ? html::RichFormat{} : runs.back().format);
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            QString text = fragment.fragment().text();
            // Line separators inside a block become "\n" as block breaks do, so both read back the
            // same way.
            text.replace(QChar::LineSeparator, '\n');
            append(FromQ(text), richFormat(fragment.fragment().charFormat()));
        }
    }
    return runs;
}

void d_FormEdit::setBoxRuns(const std::vector<html::RichRun>& runs) {
    m_text->clear();
    QTextCursor cursor(m_text->document());
    for (const html::RichRun& run : runs) {
        const QTextCharFormat format = charFormat(run.format);
        // Each "\n" starts a new block in the run's format, so "a\nb" gives two blocks and boxRuns
        // reads them back as "a\nb".
        const QStringList lines = ToQ(run.text).split('\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                cursor.insertBlock(QTextBlockFormat(), format);
            cursor.insertText(lines[i], format);
        }
    }
    m_text->moveCursor(QTextCursor::Start);
    // Typing at the start continues in the first run's style.
    m_text->setCurrentCharFormat(runs.empty() ? QTextCharFormat() : charFormat(runs.front().format));
}

} // namespace corvane::ui
