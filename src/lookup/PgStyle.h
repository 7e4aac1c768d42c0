// Whether a search dialog offers its search panel.
#pragma once

enum pgStyle {
    pgSingle = 0,     // no search panel: the user only browses, re-orders and confirms
    pgWordSearch = 1, // the search panel and the search command are offered
};
