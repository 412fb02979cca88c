/*
 * Small factory functions that every options page uses to create named group boxes, fixed-width
 * text fields, composite file and password rows, horizontal rows and colour-swatch icons. Each
 * function creates its widgets under the given parent. FileBox and PasswordBox also write the
 * created field and button into the caller's pointers, and they wire up the button's behaviour
 * with a lambda owned by the row widget.
 */
#include "tfopcoes_parts.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

namespace vevez::options_parts {

// A null name leaves the group without an object name.
QGroupBox* Group(const QString& title, QWidget* parent, const char* name)
{
    auto* group = new QGroupBox(title, parent);
    if (name)
        group->setObjectName(QString::fromLatin1(name));
    return group;
}

QLineEdit* Field(const char* name, QWidget* parent, int width)
{
    auto* field = Named(new QLineEdit(parent), name);
    // For example, with a '0' advance of 7 pixels and a width of 6, the field is fixed at 6 × 7 +
    // 12 = 54 pixels.
    if (width > 0)
        field->setFixedWidth(field->fontMetrics().horizontalAdvance(u'0') * width + 12);
    return field;
}

// The field and the button are created inside the returned row widget and handed back through the
// two pointer arguments.
QWidget* FileBox(QLineEdit** field, QToolButton** button, const char* name, const char* buttonName,
                 const QString& title, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    *field = Named(new QLineEdit(box), name);
    *button = Named(new QToolButton(box), buttonName);
    (*button)->setText(QStringLiteral("..."));
    (*button)->setToolTip(QStringLiteral("Procurar"));
    row->addWidget(*field, 1);
    row->addWidget(*button);
    // The lambda captures the field pointer itself, not the caller's pointer-to-pointer, so it
    // does not depend on where the caller keeps its member.
    QLineEdit* target = *field;
    QObject::connect(*button, &QToolButton::clicked, box, [target, title, box] {
        // The dialog opens in the folder of whatever path the field already holds.
        QFileDialog dialog(box->window(), title, QFileInfo(target->text()).absolutePath(),
                           QStringLiteral("All files (*)"));
        dialog.setObjectName(QStringLiteral("OpenProgram"));
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        // The field changes only on acceptance with at least one file; a cancel leaves the old
        // text in place.
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            target->setText(QDir::toNativeSeparators(dialog.selectedFiles().first()));
    });
    return box;
}

QWidget* PasswordBox(QLineEdit** field, QToolButton** show, const char* name, const char* showName,
                     QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    *field = Field(name, box);
    (*field)->setEchoMode(QLineEdit::Password);
    *show = Named(new QToolButton(box), showName);
    (*show)->setText(QStringLiteral("Mostrar"));
    (*show)->setToolTip(QStringLiteral("Mostrar a palavra-passe"));
    (*show)->setCheckable(true);
    QLineEdit* target = *field;
    // The button is checkable: while it stays checked the password shows as plain text, and
    // unchecking it masks the text again.
    QObject::connect(*show, &QToolButton::toggled, box, [target](bool on) {
        target->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password);
    });
    row->addWidget(*field, 1);
    row->addWidget(*show);
    return box;
}

// The layout is created without a parent, and it becomes owned when the caller adds it to another
// layout.
QHBoxLayout* Row(std::initializer_list<QWidget*> widgets, bool stretch)
{
    auto* row = new QHBoxLayout;
    for (QWidget* w : widgets)
        row->addWidget(w);
    if (stretch)
        row->addStretch(1);
    return row;
}

// Makes a 14×14 icon filled with the colour. The black frame is drawn at 0..13 so that it lies
// entirely inside the pixmap.
QIcon Swatch(unsigned rgb)
{
    QPixmap square(14, 14);
    square.fill(QColor::fromRgb(rgb));
    QPainter painter(&square);
    painter.setPen(Qt::black);
    painter.drawRect(0, 0, 13, 13);
    return QIcon(square);
}

} // namespace vevez::options_parts
