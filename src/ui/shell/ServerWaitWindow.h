#pragma once

// While a step waits for the database server, its calls run on a thread of
// their own and the program stays alive: after a second a window says which
// server it waits for and how long at most, and offers to stop waiting. The
// other windows keep what they show (they are not redrawn from a database
// that is busy with the step) and take no input until the step goes on.
// Installed once, on the windows' thread.
void InstallServerWaitWindow();
