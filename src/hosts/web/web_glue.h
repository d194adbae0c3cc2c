// The page's side of the browser host, implemented in web_glue.js: the few calls from the
// player into the page.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {
// Sleeps ms milliseconds in the page's event loop, or less when input arrives (ASYNCIFY).
void zevp_sleep(int ms);
// Hands control to the page's event loop for one turn: its input, timers and drawing run
// (ASYNCIFY).
void zevp_yield();
// Input arrived: a sleep that is running ends early.
void zevp_wake();
// Draws w x h RGBA pixels at (x, y) into the canvas of width x height pixels.
void zevp_draw(const uint8_t* rgba, int x, int y, int w, int h, int width, int height);
// From the given time on the machine's clock (seconds) the speaker sounds at hz (0: silent).
void zevp_tone(double seconds, double hz);
// Console output of the player, UTF-8.
void zevp_console(const char* bytes, size_t length);
// The page asks the player to end (another task set, a restart).
int zevp_end_requested();
// The run's results as they are recorded: "start" (the task set's name), "answer" (answer
// number index as JSON, again whenever a test judges it) and "end" (the whole record).
void zevp_results(const char* kind, int index, const char* text, size_t length);
}
