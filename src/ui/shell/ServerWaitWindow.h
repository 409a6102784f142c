#pragma once

// While a step waits for the database (the server, or the local file that
// another program holds locked), its calls run on the database thread and the
// program stays alive: the windows keep painting what they have read and take
// no input; after a second a window says what is waited for and how long at
// most, and offers to stop waiting. Installed once, on the windows' thread.
void InstallServerWaitWindow();
