#pragma once

// Small builders shared by the pages of the options dialog.

#include <QString>

#include <initializer_list>

class QGroupBox;
class QHBoxLayout;
class QIcon;
class QLineEdit;
class QToolButton;
class QWidget;

namespace vevez::options_parts {

template <typename T> T* Named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QGroupBox* Group(const QString& title, QWidget* parent, const char* name = nullptr);
// A text field; width > 0 makes it that many digits wide.
QLineEdit* Field(const char* name, QWidget* parent, int width = 0);
// A text field with a browse button that puts the chosen file's full path into it.
QWidget* FileBox(QLineEdit** field, QToolButton** button, const char* name, const char* buttonName,
                 const QString& title, QWidget* parent);
// A password field: masked, with a button that shows the text while it is pressed in.
QWidget* PasswordBox(QLineEdit** field, QToolButton** show, const char* name, const char* showName,
                     QWidget* parent);
QHBoxLayout* Row(std::initializer_list<QWidget*> widgets, bool stretch = true);
QIcon Swatch(unsigned rgb);

} // namespace vevez::options_parts
