// The archive table.
#pragma once

int StartArchives();
int EndArchives();
