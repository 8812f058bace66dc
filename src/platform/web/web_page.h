// What the page does for the web backend: the functions of the page side (web_loop.js,
// web_elements.js, web_boxes.js), which each instance of the program has its own of, and the
// events the page queues for it.
//
// Names, sizes and places are in CSS pixels; texts are UTF-8. The functions named qmw_async_*
// suspend the program (Asyncify) until the page wakes it again, and let the browser run
// meanwhile; all others return at once.
#pragma once

#include <cstdint>

namespace platform::web {

// What the user or the page did, as the page's listeners queued it.
enum EventKind : int32_t {
    kClick = 1,     // a button was pressed (mouse, Space, Return or Enter)
    kActivate = 2,  // a window was shown or got the focus from outside it
    kCloseBox = 3,  // a window's close box
    kMove = 4,      // a window dragged by its title bar to (x, y)
    kResize = 5,    // a window dragged by an edge to a client area of x by y
    kScaleChanged = 6,  // the page's text size changed (the browser's setting)
    kEnd = 7,       // the page is going away: the program ends from outside (no target)
};

struct PageEvent {
    int32_t target = 0;  // the element it happened to
    int32_t kind = 0;    // an EventKind
    int32_t x = 0;
    int32_t y = 0;
};

enum ControlKind : int32_t { kButton = 1, kImage = 2, kMemo = 3 };

// What a box answers when it wakes without an answer: the page is going away.
constexpr int32_t kNoAnswer = 0;

}  // namespace platform::web

extern "C" {

// Elements. Every function returns or takes the element's number, never 0.
int32_t qmw_window_make();
void qmw_window_set_caption(int32_t window, const char* caption);
void qmw_window_place(int32_t window, int32_t left, int32_t top, int32_t width, int32_t height);
// Shows the window, gives the focus to the first control in its tab order and queues kActivate.
void qmw_window_show(int32_t window);
void qmw_window_set_tab_order(int32_t window, const int32_t* controls, int32_t count);
int32_t qmw_control_make(int32_t window, int32_t kind);
void qmw_control_set_bounds(int32_t control, int32_t left, int32_t top, int32_t width,
                            int32_t height);
void qmw_control_raise(int32_t control);
// What assistive technology announces the control as; empty texts leave the page's own.
void qmw_control_set_accessible(int32_t control, const char* name, const char* description);
// The page's text size over the browser's default (16 CSS pixels): the window's text follows it.
double qmw_text_scale();
void qmw_element_destroy(int32_t element);

void qmw_button_set_caption(int32_t button, const char* caption);
void qmw_button_set_enabled(int32_t button, int32_t enabled);
void qmw_focus(int32_t control);
int32_t qmw_has_focus(int32_t control);

void qmw_memo_set_text(int32_t memo, const char* text);
// The text, in memory from malloc that the caller frees.
char* qmw_memo_text(int32_t memo);

// The size of the bitmap the image control shows (0 by 0 for none), all of it still to come.
void qmw_image_set_picture(int32_t image, int32_t width, int32_t height);
// These pixels of the bitmap, as red, green, blue and alpha bytes, row after row: shown now.
// Returns how many device pixels that repainted.
double qmw_image_put(int32_t image, const uint8_t* rgba, int32_t left, int32_t top,
                     int32_t width, int32_t height);

// Takes the oldest queued event into *event; 0 when none is queued.
int32_t qmw_next_event(platform::web::PageEvent* event);
// Until an event is queued (at once, if one is).
void qmw_async_wait_for_event();
// For the given milliseconds; the page may cut it short when it goes away.
void qmw_async_pause(double ms);
// Lets the browser run whatever it has to do now, and comes straight back.
void qmw_async_yield();

// A modal box over the given window (0 for none); returns the box.
int32_t qmw_box_show(int32_t error, const char* caption, const char* text, int32_t owner);
// Until the box is answered: 1 OK, 2 Cancel, or kNoAnswer.
int32_t qmw_async_box_wait(int32_t box);
void qmw_box_close(int32_t box);

// 1 when the browser took the text, 0 when it refused.
int32_t qmw_async_clipboard_write(const char* text);
// The clipboard's text in memory from malloc that the caller frees, or null when refused.
char* qmw_async_clipboard_read();

// The program has ended with this status; the page may say so.
void qmw_program_ended(int32_t status);

}  // extern "C"
