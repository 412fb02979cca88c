#pragma once

#include "search/exifsearch.h"

#include <QSqlDatabase>

class QWidget;

// The two catalogue searches as the user lives them: the query, the messages, and the
// listing of the hits in the results panel. The caller shows the panel when asked to.

namespace vevez::search {

class FindExifResults;
class ParamsFindPanel;

struct SearchOutcome
{
    bool showResults = false; // hits were listed (or the listing was cancelled)
    int listed = 0;
    bool cancelled = false;
};

// "Pesquisar fotos!": the ticked values of the parameter tree.
SearchOutcome RunTreeSearch(QWidget* parent, const QSqlDatabase& db, const ParamsFindPanel& panel,
                            FindExifResults* results);

// The catalogue branch of the EXIF search window: the 42 pairs.
SearchOutcome RunCatalogueSearch(QWidget* parent, const QSqlDatabase& db, const SearchPairs& pairs,
                                 FindExifResults* results);

// The warning shown before more than 300 hits are listed.
QString ManyHitsMessage(int count, bool fromTree);

} // namespace vevez::search
