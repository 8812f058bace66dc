// The page side of the web backend, linked into the program (emcc --js-library): the window and
// its controls as elements of the page, the listeners that queue what the user does, the waits
// that suspend the program until the browser has something for it (Asyncify), the boxes, the
// clipboard, and the working directory kept in the page's settings store.
//
// Listeners only queue events; the program takes them from the queue in its own event loop or
// pump (web_toolkit.cpp) and runs their handlers on its own stack. The page that loads the
// program (site/qmw260-page.js) hands it, as properties of the module:
//   desktop          the element the program's windows go in
//   settingsStore    the store that keeps the working directory (load, save, subscribe)
//   onProgramEnd     called with the exit status once the program has ended

mergeInto(LibraryManager.library, {
  $QMW__deps: ['$FS', '$MEMFS', '$Asyncify'],
  $QMW__postset: 'addOnPreRun(function() { QMW.start(); });',
  $QMW: {
    elements: [null],  // number -> {kind, element, ...}; 0 is none
    events: [],  // queued page events: {target, kind, x, y}
    waiting: null,  // how the suspended program is woken: {kind, wakeUp, cancel}
    posted: [],  // tasks for the next turn of the browser's event loop
    channel: null,
    root: null,  // the element that holds this program's windows and boxes
    boxes: [null],
    topLayer: 0,  // the stacking order of the last control raised
    leaving: false,  // the page is going away (pagehide)
    ended: false,

    start: function() {
      QMW.root = document.createElement('div');
      QMW.root.className = 'qmw-program';
      (Module['desktop'] || document.body).appendChild(QMW.root);
      QMW.mountWorkingDirectory();
      window.addEventListener('pagehide', QMW.onPageHide);
      window.addEventListener('pageshow', QMW.onPageShow);
      QMW.watchDevicePixelRatio();
    },

    // The program has ended: its windows go, and nothing wakes it any more.
    end: function(status) {
      if (QMW.ended) return;
      QMW.ended = true;
      if (QMW.waiting && QMW.waiting.cancel) QMW.waiting.cancel();
      QMW.waiting = null;
      window.removeEventListener('pagehide', QMW.onPageHide);
      window.removeEventListener('pageshow', QMW.onPageShow);
      if (QMW.unsubscribe) QMW.unsubscribe();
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

    // A frame on the desktop with its title bar: the caption, and a close box that is not in
    // the tab order, as on a desktop.
    frame: function(className, parent) {
      var frame = QMW.el('div', className, parent);
      var bar = QMW.el('div', 'qmw-titlebar', frame);
      var caption = QMW.el('span', 'qmw-caption', bar);
      var close = QMW.el('button', 'qmw-close', bar);
      close.type = 'button';
      close.tabIndex = -1;
      close.title = 'Close';
      close.setAttribute('aria-label', 'Close');
      return {element: frame, bar: bar, caption: caption, close: close};
    },

    // ---------------------------------------------------------------------------------------
    // The queue and the waits

    queue: function(target, kind, x, y) {
      if (QMW.ended) return;
      var last = QMW.events[QMW.events.length - 1];
      // A drag queues many places; only the latest one not yet taken matters.
      if (last && last.target === target && last.kind === kind && (kind === 4 || kind === 5)) {
        last.x = x;
        last.y = y;
      } else {
        QMW.events.push({target: target, kind: kind, x: x | 0, y: y | 0});
      }
      if (QMW.waiting && QMW.waiting.kind === 'events') QMW.post(QMW.resume);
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

    // Leaving or reloading the page asks the program's windows to close, as the end of a
    // session does on a desktop. The program is woken at once, so that its closing handler
    // has written the settings before the page goes.
    onPageHide: function() {
      if (QMW.ended) return;
      QMW.leaving = true;
      for (var i = 1; i < QMW.elements.length; ++i) {
        var r = QMW.elements[i];
        if (r && r.kind === 'window') QMW.queue(i, 3, 0, 0);
      }
      if (QMW.waiting && QMW.waiting.kind !== 'clipboard') QMW.resume(0);
    },

    // Back from the browser's back-forward cache: the timers that were frozen go on.
    onPageShow: function(event) {
      if (event.persisted) QMW.leaving = false;
    },

    // ---------------------------------------------------------------------------------------
    // Windows

    frameOf: function(id) { return QMW.elements[id]; },

    // The desktop's size: a window dragged keeps its title bar within it.
    desktopSize: function() {
      var d = QMW.root.parentElement;
      return {width: d.clientWidth, height: d.clientHeight};
    },

    startDrag: function(w, event, onMove) {
      if (event.button !== 0) return;
      event.preventDefault();
      var handle = event.currentTarget;
      var from = {x: event.clientX, y: event.clientY, left: w.left, top: w.top,
                  width: w.width, height: w.height};
      handle.setPointerCapture(event.pointerId);
      var move = function(e) { onMove(e.clientX - from.x, e.clientY - from.y, from); };
      var stop = function() {
        handle.removeEventListener('pointermove', move);
        handle.removeEventListener('pointerup', stop);
        handle.removeEventListener('pointercancel', stop);
      };
      handle.addEventListener('pointermove', move);
      handle.addEventListener('pointerup', stop);
      handle.addEventListener('pointercancel', stop);
    },

    // Tab and Shift+Tab go round the window's controls, as in a dialog on a desktop.
    wrapTab: function(w, event) {
      if (event.key !== 'Tab' || event.altKey || event.ctrlKey || event.metaKey) return;
      var order = w.tabOrder.filter(function(e) { return !e.disabled && e.isConnected; });
      if (order.length === 0) return;
      var at = order.indexOf(document.activeElement);
      var next = null;
      if (event.shiftKey && at <= 0) next = order[order.length - 1];
      if (!event.shiftKey && (at === order.length - 1 || at < 0)) next = order[0];
      if (next) {
        event.preventDefault();
        next.focus();
      }
    },

    // ---------------------------------------------------------------------------------------
    // The image control: the bitmap lives in a canvas of its own size, and the control's
    // canvas shows it at the device pixel ratio, nearest neighbour.

    backgroundOf: function(element) {
      return getComputedStyle(element.parentElement).backgroundColor;
    },

    // The control's canvas at its CSS size times the device pixel ratio, painted anew.
    layOutImage: function(r) {
      var ratio = window.devicePixelRatio || 1;
      var width = Math.max(0, Math.round(r.width * ratio));
      var height = Math.max(0, Math.round(r.height * ratio));
      if (r.element.width !== width) r.element.width = width;
      if (r.element.height !== height) r.element.height = height;
      var ctx = r.element.getContext('2d');
      ctx.imageSmoothingEnabled = false;
      ctx.fillStyle = QMW.backgroundOf(r.element);
      ctx.fillRect(0, 0, width, height);
      return QMW.presentImage(r, 0, 0, r.bitmap.width, r.bitmap.height);
    },

    // Copies bitmap pixels from the bitmap's canvas to every device pixel they touch. The whole
    // bitmap is drawn through a clip, always with the same transform, so that a device pixel
    // on the border between two bitmap pixels shows the same one of them whichever rectangle
    // repaints it.
    presentImage: function(r, left, top, width, height) {
      var canvas = r.element;
      if (r.width <= 0 || r.height <= 0 || r.bitmap.width === 0 || r.bitmap.height === 0) return 0;
      var sx = canvas.width / r.width, sy = canvas.height / r.height;
      var x0 = Math.floor(left * sx), y0 = Math.floor(top * sy);
      var x1 = Math.min(Math.ceil((left + width) * sx), Math.ceil(r.bitmap.width * sx), canvas.width);
      var y1 = Math.min(Math.ceil((top + height) * sy), Math.ceil(r.bitmap.height * sy), canvas.height);
      if (x1 <= x0 || y1 <= y0) return 0;
      var ctx = canvas.getContext('2d');
      ctx.save();
      ctx.beginPath();
      ctx.rect(x0, y0, x1 - x0, y1 - y0);
      ctx.clip();
      ctx.setTransform(sx, 0, 0, sy, 0, 0);
      ctx.drawImage(r.bitmap, 0, 0);
      ctx.restore();
      return (x1 - x0) * (y1 - y0);
    },

    // A new device pixel ratio (the page zoomed, or moved to another screen) repaints every
    // image control from its bitmap; no handler of the program is involved.
    watchDevicePixelRatio: function() {
      var query = matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
      query.addEventListener('change', function() {
        QMW.elements.forEach(function(r) { if (r && r.kind === 'image') QMW.layOutImage(r); });
        if (!QMW.ended) QMW.watchDevicePixelRatio();
      }, {once: true});
    },

    // ---------------------------------------------------------------------------------------
    // The working directory, kept in the page's settings store. It is an in-memory directory
    // whose files reach the store whenever the program flushes one to the disk (fsync), which
    // every rewrite of the settings file does before it returns; the store keeps them at once
    // and synchronously, so a write made while the page goes is not lost. What the page's own
    // panel saves to the store comes into the directory.

    mountWorkingDirectory: function() {
      var path = '/qmw260';
      FS.mkdir(path);
      var store = Module['settingsStore'];
      if (store) {
        FS.mount(QMW.storeFileSystem(path, store), {}, path);
        QMW.syncDirectoryFrom(path, store.load());
        QMW.unsubscribe = store.subscribe(function(files) { QMW.syncDirectoryFrom(path, files); },
                                          QMW);
      }
      FS.chdir(path);
    },

    // An in-memory file system whose syncfs, which a flush of any of its files (fsync) calls,
    // puts all its files in the store; the store keeps them before it returns.
    storeFileSystem: function(path, store) {
      return {
        mount: function(mount) { return MEMFS.mount(mount); },
        syncfs: function(mount, populate, done) {
          try {
            var files = {};
            FS.readdir(path).forEach(function(name) {
              var full = path + '/' + name;
              if (FS.isFile(FS.stat(full).mode)) files[name] = FS.readFile(full);
            });
            store.save(files, QMW);
            done(null);
          } catch (e) {
            done(e);
          }
        },
      };
    },

    // Makes the directory's files those of the store.
    syncDirectoryFrom: function(path, files) {
      FS.readdir(path).forEach(function(name) {
        var full = path + '/' + name;
        if (!(name in files) && FS.isFile(FS.stat(full).mode)) FS.unlink(full);
      });
      Object.keys(files).forEach(function(name) {
        FS.writeFile(path + '/' + name, files[name]);
      });
    },

    // ---------------------------------------------------------------------------------------
    // Boxes

    // Every window of the program is disabled while a box shows; the focus comes back after.
    setWindowsInert: function(inert) {
      QMW.elements.forEach(function(r) { if (r && r.kind === 'window') r.element.inert = inert; });
    },

    answerBox: function(box, answer) {
      if (box.answer) return;
      box.answer = answer;
      if (QMW.waiting && QMW.waiting.kind === 'box' && QMW.waiting.box === box) QMW.resume(answer);
    },
  },

  qmw_window_make__deps: ['$QMW'],
  qmw_window_make: function() {
    var f = QMW.frame('qmw-window', QMW.root);
    var frame = f.element, bar = f.bar, close = f.close;
    frame.hidden = true;
    var client = QMW.el('div', 'qmw-client', frame);
    var w = {kind: 'window', element: frame, caption: f.caption, client: client, tabOrder: [],
             left: 0, top: 0, width: 0, height: 0};
    var id = QMW.add(w);
    frame.setAttribute('role', 'group');
    close.addEventListener('click', function() { QMW.queue(id, 3, 0, 0); });
    bar.addEventListener('pointerdown', function(event) {
      if (event.target === close) return;
      QMW.startDrag(w, event, function(dx, dy, from) {
        var desktop = QMW.desktopSize();
        var left = Math.min(Math.max(from.left + dx, 48 - frame.offsetWidth), desktop.width - 48);
        var top = Math.min(Math.max(from.top + dy, 0), desktop.height - bar.offsetHeight);
        QMW.queue(id, 4, left, top);
      });
    });
    ['right', 'bottom', 'corner'].forEach(function(side) {
      var edge = QMW.el('div', 'qmw-edge qmw-edge-' + side, frame);
      edge.addEventListener('pointerdown', function(event) {
        QMW.startDrag(w, event, function(dx, dy, from) {
          QMW.queue(id, 5, side === 'bottom' ? from.width : from.width + dx,
                    side === 'right' ? from.height : from.height + dy);
        });
      });
    });
    frame.addEventListener('focusin', function(event) {
      if (!frame.contains(event.relatedTarget)) QMW.queue(id, 2, 0, 0);
    });
    frame.addEventListener('keydown', function(event) { QMW.wrapTab(w, event); });
    return id;
  },

  qmw_window_set_caption__deps: ['$QMW'],
  qmw_window_set_caption: function(id, caption) {
    var w = QMW.frameOf(id);
    w.caption.textContent = UTF8ToString(caption);
    w.element.setAttribute('aria-label', w.caption.textContent);
  },

  qmw_window_place__deps: ['$QMW'],
  qmw_window_place: function(id, left, top, width, height) {
    var w = QMW.frameOf(id);
    w.left = left;
    w.top = top;
    w.width = width;
    w.height = height;
    w.element.style.left = left + 'px';
    w.element.style.top = top + 'px';
    w.client.style.width = width + 'px';
    w.client.style.height = height + 'px';
  },

  qmw_window_show__deps: ['$QMW'],
  qmw_window_show: function(id) {
    var w = QMW.frameOf(id);
    w.element.hidden = false;
    var first = w.tabOrder.find(function(e) { return !e.disabled; });
    if (first) first.focus();
    QMW.queue(id, 2, 0, 0);
  },

  qmw_window_set_tab_order__deps: ['$QMW'],
  qmw_window_set_tab_order: function(id, controls, count) {
    var w = QMW.frameOf(id);
    w.tabOrder = [];
    for (var i = 0; i < count; ++i) {
      var e = QMW.elements[HEAP32[(controls >> 2) + i]].element;
      // The page moves the focus in the order of the elements.
      w.client.appendChild(e);
      w.tabOrder.push(e);
    }
  },

  qmw_control_make__deps: ['$QMW'],
  qmw_control_make: function(window, kind) {
    var client = QMW.frameOf(window).client;
    var r;
    if (kind === 1) {
      r = {kind: 'button', element: QMW.el('button', 'qmw-button', client)};
      r.element.type = 'button';
    } else if (kind === 2) {
      r = {kind: 'image', element: QMW.el('canvas', 'qmw-image', client),
           bitmap: document.createElement('canvas'), width: 0, height: 0};
      r.bitmap.width = r.bitmap.height = 0;
    } else {
      r = {kind: 'memo', element: QMW.el('textarea', 'qmw-memo', client)};
      r.element.spellcheck = false;
    }
    var id = QMW.add(r);
    if (kind === 1) r.element.addEventListener('click', function() { QMW.queue(id, 1, 0, 0); });
    return id;
  },

  qmw_control_set_bounds__deps: ['$QMW'],
  qmw_control_set_bounds: function(id, left, top, width, height) {
    var r = QMW.elements[id];
    var s = r.element.style;
    s.left = left + 'px';
    s.top = top + 'px';
    s.width = width + 'px';
    s.height = height + 'px';
    if (r.kind === 'image' && (r.width !== width || r.height !== height)) {
      r.width = width;
      r.height = height;
      QMW.layOutImage(r);
    }
  },

  qmw_control_raise__deps: ['$QMW'],
  qmw_control_raise: function(id) {
    QMW.elements[id].element.style.zIndex = ++QMW.topLayer;
  },

  qmw_element_destroy__deps: ['$QMW'],
  qmw_element_destroy: function(id) {
    var r = QMW.elements[id];
    if (!r) return;
    r.element.remove();
    QMW.elements[id] = null;
  },

  qmw_button_set_caption__deps: ['$QMW'],
  qmw_button_set_caption: function(id, caption) {
    QMW.elements[id].element.textContent = UTF8ToString(caption);
  },

  qmw_button_set_enabled__deps: ['$QMW'],
  qmw_button_set_enabled: function(id, enabled) {
    QMW.elements[id].element.disabled = !enabled;
  },

  qmw_focus__deps: ['$QMW'],
  qmw_focus: function(id) {
    QMW.elements[id].element.focus();
  },

  qmw_has_focus__deps: ['$QMW'],
  qmw_has_focus: function(id) {
    return document.activeElement === QMW.elements[id].element ? 1 : 0;
  },

  qmw_memo_set_text__deps: ['$QMW'],
  qmw_memo_set_text: function(id, text) {
    QMW.elements[id].element.value = UTF8ToString(text);
  },

  qmw_memo_text__deps: ['$QMW', 'malloc'],
  qmw_memo_text: function(id) {
    var text = QMW.elements[id].element.value;
    var size = lengthBytesUTF8(text) + 1;
    var copy = _malloc(size);
    stringToUTF8(text, copy, size);
    return copy;
  },

  qmw_image_set_picture__deps: ['$QMW'],
  qmw_image_set_picture: function(id, width, height) {
    var r = QMW.elements[id];
    r.bitmap.width = width;
    r.bitmap.height = height;
    QMW.layOutImage(r);
  },

  qmw_image_put__deps: ['$QMW'],
  qmw_image_put: function(id, rgba, left, top, width, height) {
    var r = QMW.elements[id];
    var pixels = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4),
                               width, height);
    r.bitmap.getContext('2d').putImageData(pixels, left, top);
    if (!QMW.shownOnce) {
      // For measuring: the frame that first shows the drawing area.
      QMW.shownOnce = true;
      requestAnimationFrame(function() { performance.mark('qmw260-first-frame'); });
    }
    return QMW.presentImage(r, left, top, width, height);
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
      QMW.post(QMW.resume);
    });
  },

  qmw_box_show__deps: ['$QMW'],
  qmw_box_show: function(error, caption, text, owner) {
    var layer = QMW.el('div', 'qmw-modal-layer', QMW.root);
    var f = QMW.frame('qmw-window qmw-box', layer);
    var frame = f.element, close = f.close;
    frame.setAttribute('role', error ? 'alertdialog' : 'dialog');
    frame.setAttribute('aria-modal', 'true');
    f.caption.textContent = UTF8ToString(caption);
    var body = QMW.el('div', 'qmw-box-body', frame);
    if (error) QMW.el('div', 'qmw-box-icon', body).setAttribute('aria-hidden', 'true');
    var message = QMW.el('div', 'qmw-box-text', body);
    message.textContent = UTF8ToString(text);
    frame.setAttribute('aria-label', f.caption.textContent);
    var buttons = QMW.el('div', 'qmw-box-buttons', frame);
    var box = {layer: layer, answer: 0, focusBefore: document.activeElement, buttons: []};
    [['OK', 1]].concat(error ? [['Cancel', 2]] : []).forEach(function(b) {
      var button = QMW.el('button', 'qmw-button', buttons);
      button.type = 'button';
      button.textContent = b[0];
      button.addEventListener('click', function() { QMW.answerBox(box, b[1]); });
      box.buttons.push(button);
    });
    close.addEventListener('click', function() { QMW.answerBox(box, 1); });
    frame.addEventListener('keydown', function(event) {
      if (event.key === 'Escape') {
        event.preventDefault();
        QMW.answerBox(box, 1);
      } else if (event.key === 'Tab') {
        event.preventDefault();
        var at = box.buttons.indexOf(document.activeElement);
        var step = event.shiftKey ? box.buttons.length - 1 : 1;
        box.buttons[(at + step) % box.buttons.length].focus();
      }
    });
    // Over the middle of its window, or of the desktop.
    var over = owner ? QMW.frameOf(owner).element : QMW.root.parentElement;
    var o = over.getBoundingClientRect(), d = QMW.root.parentElement.getBoundingClientRect();
    frame.style.left = Math.max(0, Math.round(o.left - d.left + (o.width - frame.offsetWidth) / 2)) + 'px';
    frame.style.top = Math.max(0, Math.round(o.top - d.top + (o.height - frame.offsetHeight) / 3)) + 'px';
    QMW.setWindowsInert(true);
    box.buttons[0].focus();
    QMW.boxes.push(box);
    return QMW.boxes.length - 1;
  },

  qmw_async_box_wait__deps: ['$QMW'],
  qmw_async_box_wait: function(id) {
    return Asyncify.handleSleep(function(wakeUp) {
      var box = QMW.boxes[id];
      if (box.answer) return wakeUp(box.answer);
      QMW.suspend('box', wakeUp);
      QMW.waiting.box = box;
    });
  },

  qmw_box_close__deps: ['$QMW'],
  qmw_box_close: function(id) {
    var box = QMW.boxes[id];
    QMW.boxes[id] = null;
    box.layer.remove();
    if (!QMW.boxes.some(function(b) { return b; })) QMW.setWindowsInert(false);
    if (box.focusBefore && box.focusBefore.isConnected) box.focusBefore.focus();
  },

  qmw_async_clipboard_write__deps: ['$QMW'],
  qmw_async_clipboard_write: function(text) {
    var value = UTF8ToString(text);
    return Asyncify.handleSleep(function(wakeUp) {
      QMW.suspend('clipboard', wakeUp);
      var done = function(answer) { QMW.resume(answer); };
      if (!navigator.clipboard) return done(0);
      navigator.clipboard.writeText(value).then(function() { done(1); },
                                                function() { done(0); });
    });
  },

  qmw_async_clipboard_read__deps: ['$QMW', 'malloc'],
  qmw_async_clipboard_read: function() {
    return Asyncify.handleSleep(function(wakeUp) {
      QMW.suspend('clipboard', wakeUp);
      var done = function(text) {
        if (text === null) return QMW.resume(0);
        var size = lengthBytesUTF8(text) + 1;
        var copy = _malloc(size);
        stringToUTF8(text, copy, size);
        QMW.resume(copy);
      };
      if (!navigator.clipboard) return done(null);
      navigator.clipboard.readText().then(done, function() { done(null); });
    });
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
