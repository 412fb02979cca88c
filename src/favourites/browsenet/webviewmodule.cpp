// The web view of the internet favourites' browser window, in a module of its own that
// the program loads the first time that window opens: the web engine and the libraries
// it brings are a large part of what the program would otherwise load at every start.

#include <QWebEngineView>

extern "C" Q_DECL_EXPORT QWidget* vevez_create_web_view(QWidget* parent)
{
    return new QWebEngineView(parent);
}
