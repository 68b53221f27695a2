#pragma once
// The dialog "Text/Color Settings": face, size, bold, italic, colour and link of the selected text of a
// template's text item, or the colour of a background-colour item.

#include "html/RichText.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace corvane::ui {

/// The controls filled from `format`; format() gives what the user chose. With `colourOnly` only the
/// colour is offered (a background colour).
class d_TextStyle : public QDialog {
    Q_OBJECT
public:
    d_TextStyle(const html::RichFormat& format, bool colourOnly, QWidget* parent = nullptr);

    [[nodiscard]] html::RichFormat format() const;
    /// For tests and the colour chooser: the colour shown (nothing: the text's own colour).
    void setColour(std::optional<std::uint32_t> colour);

private:
    void showColour();

    QComboBox* m_face;
    QComboBox* m_size;
    QPushButton* m_bold;
    QPushButton* m_italic;
    QPushButton* m_swatch;
    QPushButton* m_noColour;
    QLineEdit* m_link;
    std::optional<std::uint32_t> m_colour;
};

} // namespace corvane::ui
