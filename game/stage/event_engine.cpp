// Event engine.
#include "game/stage/event_engine.h"

EventStateRecord EventState{};

// FIXME: the newspaper tables are filled with the event engine and its texts (issue 31).
void InitNewspaperTables() {}
