// The page side of the web backend, linked into the program (emcc --js-library): its event
// queue and its waits. The listeners of the page only queue events; the program takes them from
// the queue in its own event loop or pump (web_toolkit.cpp) and runs their handlers on its own
// stack. Where the program waits, it is suspended (Asyncify) until the page wakes it.
//
// The page's other sides: web_elements.js (the window and its controls), web_boxes.js (the
// boxes and the clipboard), web_storage.js (the working directory). The page that loads the
// program (site/qmw260-page.js) hands it, as properties of the module:
//   desktop          the element the program's windows go in
//   settingsStore    the store that keeps the working directory (load, save, subscribe)
//   onProgramEnd     called with the exit status once the program has ended

mergeInto(LibraryManager.library, {
  $QMW__deps: ['$Asyncify', '$QMWElements', '$QMWStorage'],
  $QMW__postset: 'addOnPreRun(function() { QMW.start(); });',
  $QMW: {
    // The kinds of page events, as EventKind in web_page.h names them.
    CLICK: 1, ACTIVATE: 2, CLOSE_BOX: 3, MOVE: 4, RESIZE: 5, SCALE_CHANGED: 6, END: 7,

    elements: [null],  // number -> {kind, element, ...}; 0 is none
    events: [],  // queued page events: {target, kind, x, y}
    waiting: null,  // how the suspended program is woken: {kind, wakeUp, cancel}
    posted: [],  // tasks for the next turn of the browser's event loop
    channel: null,
    root: null,  // the element that holds this program's windows and boxes
    leaving: false,  // the page is going away (pagehide)
    ended: false,

    start: function() {
      QMW.root = document.createElement('div');
      QMW.root.className = 'qmw-program';
      // Before the root is on the page: the text scale is then read from the page's style as
      // it is, which nothing of the program has changed yet.
      QMWElements.watchTextScale();
      (Module['desktop'] || document.body).appendChild(QMW.root);
      QMWStorage.mountWorkingDirectory();
      window.addEventListener('pagehide', QMW.onPageHide);
      window.addEventListener('pageshow', QMW.onPageShow);
      QMWElements.watchDevicePixelRatio();
      QMWElements.watchDesktop();
    },

    // The program has ended: its windows go, and nothing wakes it any more.
    end: function(status) {
      if (QMW.ended) return;
      QMW.ended = true;
      if (QMW.waiting && QMW.waiting.cancel) QMW.waiting.cancel();
      QMW.waiting = null;
      window.removeEventListener('pagehide', QMW.onPageHide);
      window.removeEventListener('pageshow', QMW.onPageShow);
      if (QMWStorage.unsubscribe) QMWStorage.unsubscribe();
      QMW.root.remove();
      if (Module['onProgramEnd']) Module['onProgramEnd'](status);
    },

    add: function(record) {
      QMW.elements.push(record);
      return QMW.elements.length - 1;
    },

    el: function(tag, className, parent) {
      var e = document.createElement(tag);
      if (className) e.className = className;
      if (parent) parent.appendChild(e);
      return e;
    },

    // ---------------------------------------------------------------------------------------
    // The queue and the waits

    queue: function(target, kind, x, y) {
      if (QMW.ended) return;
      var last = QMW.events[QMW.events.length - 1];
      // A drag queues many places; only the latest one not yet taken matters.
      var drag = kind === QMW.MOVE || kind === QMW.RESIZE;
      if (drag && last && last.target === target && last.kind === kind) {
        last.x = x;
        last.y = y;
      } else {
        QMW.events.push({target: target, kind: kind, x: x | 0, y: y | 0});
      }
      if (QMW.waiting && QMW.waiting.kind === 'events') QMW.resumeSoon(QMW.waiting);
    },

    // Runs the task on a later turn of the browser's event loop, without a timer's delay.
    post: function(task) {
      if (!QMW.channel) {
        QMW.channel = new MessageChannel();
        QMW.channel.port1.onmessage = function() {
          var tasks = QMW.posted;
          QMW.posted = [];
          tasks.forEach(function(t) { t(); });
        };
      }
      QMW.posted.push(task);
      if (QMW.posted.length === 1) QMW.channel.port2.postMessage(0);
    },

    // Suspends the program (inside Asyncify.handleSleep) until QMW.resume.
    suspend: function(kind, wakeUp, cancel) {
      QMW.waiting = {kind: kind, wakeUp: wakeUp, cancel: cancel};
    },

    // Wakes the program from this wait on a later turn of the browser's event loop, if it
    // still waits there then.
    resumeSoon: function(wait) {
      QMW.post(function() { if (QMW.waiting === wait) QMW.resume(0); });
    },

    // Wakes the suspended program, which runs on from its wait until it waits again or ends.
    resume: function(value) {
      var w = QMW.waiting;
      if (!w || QMW.ended) return;
      QMW.waiting = null;
      if (w.cancel) w.cancel();
      try {
        w.wakeUp(value || 0);
      } catch (e) {
        // Halt ends the program by throwing through its own stack.
        if (!(e instanceof ExitStatus) && e !== 'unwind') throw e;
      }
    },

    // Leaving or reloading the page ends the program from outside, as the end of a session
    // does on a desktop. The program is woken at once, so that its closing handler has written
    // the settings and it has ended before the page goes.
    onPageHide: function() {
      if (QMW.ended) return;
      QMW.leaving = true;
      QMW.queue(0, QMW.END, 0, 0);
      if (QMW.waiting && QMW.waiting.kind !== 'clipboard') QMW.resume(0);
    },

    // Back from the browser's back-forward cache: the timers that were frozen go on.
    onPageShow: function(event) {
      if (event.persisted) QMW.leaving = false;
    },
  },

  qmw_next_event__deps: ['$QMW'],
  qmw_next_event: function(event) {
    var e = QMW.events.shift();
    if (!e) return 0;
    HEAP32[event >> 2] = e.target;
    HEAP32[(event >> 2) + 1] = e.kind;
    HEAP32[(event >> 2) + 2] = e.x;
    HEAP32[(event >> 2) + 3] = e.y;
    return 1;
  },

  // A function that suspends decides whether to wait inside handleSleep, which runs it once:
  // Asyncify calls the function a second time when the program resumes.
  qmw_async_wait_for_event__deps: ['$QMW'],
  qmw_async_wait_for_event: function() {
    return Asyncify.handleSleep(function(wakeUp) {
      if (QMW.events.length > 0) return wakeUp(0);
      QMW.suspend('events', wakeUp);
    });
  },

  qmw_async_pause__deps: ['$QMW'],
  qmw_async_pause: function(ms) {
    return Asyncify.handleSleep(function(wakeUp) {
      // While the page goes, the close request it queued comes first.
      if (QMW.leaving && QMW.events.length > 0) return wakeUp(0);
      var timer = setTimeout(QMW.resume, ms);
      QMW.suspend('pause', wakeUp, function() { clearTimeout(timer); });
    });
  },

  qmw_async_yield__deps: ['$QMW'],
  qmw_async_yield: function() {
    return Asyncify.handleSleep(function(wakeUp) {
      QMW.suspend('yield', wakeUp);
      QMW.resumeSoon(QMW.waiting);
    });
  },

  qmw_element_destroy__deps: ['$QMW'],
  qmw_element_destroy: function(id) {
    var r = QMW.elements[id];
    if (!r) return;
    r.element.remove();
    QMW.elements[id] = null;
  },

  qmw_program_ended__deps: ['$QMW'],
  qmw_program_ended: function(status) {
    QMW.end(status);
  },

  // Halt (std::_Exit) and exit end the program here; the page hears of it too.
  proc_exit__deps: ['$QMW'],
  proc_exit: function(code) {
    QMW.end(code);
    procExit(code);
  },
});
