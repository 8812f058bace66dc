// The boxes, modal dialogs over the program's windows, and the clipboard, through the
// browser's asynchronous clipboard interface. Part of the page side of the web backend
// (web_loop.js).

mergeInto(LibraryManager.library, {
  $QMWBoxes__deps: ['$QMW', '$QMWElements'],
  $QMWBoxes: {
    boxes: [null],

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

  qmw_box_show__deps: ['$QMWBoxes'],
  qmw_box_show: function(error, caption, text, owner) {
    var layer = QMW.el('div', 'qmw-modal-layer', QMW.root);
    var f = QMWElements.frame('qmw-window qmw-box', layer);
    var frame = f.element, close = f.close;
    frame.setAttribute('role', error ? 'alertdialog' : 'dialog');
    frame.setAttribute('aria-modal', 'true');
    f.caption.textContent = UTF8ToString(caption);
    var body = QMW.el('div', 'qmw-box-body', frame);
    if (error) QMW.el('div', 'qmw-box-icon', body).setAttribute('aria-hidden', 'true');
    var message = QMW.el('div', 'qmw-box-text', body);
    message.textContent = UTF8ToString(text);
    message.id = 'qmw-box-text-' + QMWBoxes.boxes.length;
    frame.setAttribute('aria-label', f.caption.textContent);
    frame.setAttribute('aria-describedby', message.id);
    var buttons = QMW.el('div', 'qmw-box-buttons', frame);
    var box = {layer: layer, answer: 0, focusBefore: document.activeElement, buttons: []};
    [['OK', 1]].concat(error ? [['Cancel', 2]] : []).forEach(function(b) {
      var button = QMW.el('button', 'qmw-button', buttons);
      button.type = 'button';
      button.textContent = b[0];
      button.addEventListener('click', function() { QMWBoxes.answerBox(box, b[1]); });
      box.buttons.push(button);
    });
    close.addEventListener('click', function() { QMWBoxes.answerBox(box, 1); });
    // A press anywhere but on a button of the box leaves the focus where it is, in the box.
    layer.addEventListener('mousedown', function(event) {
      if (box.buttons.indexOf(event.target) < 0) event.preventDefault();
    });
    frame.addEventListener('keydown', function(event) {
      if (event.key === 'Escape') {
        event.preventDefault();
        QMWBoxes.answerBox(box, 1);
      } else if (event.key === 'Tab' || event.code === 'Tab') {
        // (WebKitGTK names the key of Shift+Tab "Unidentified", its code "Tab".)
        event.preventDefault();
        var at = box.buttons.indexOf(document.activeElement);
        var step = event.shiftKey ? box.buttons.length - 1 : 1;
        box.buttons[(at + step) % box.buttons.length].focus();
      }
    });
    // Over the middle of its window, or of the desktop, and in view, in the windows' own
    // coordinates.
    var area = QMWElements.visibleArea(), w = owner && QMW.elements[owner];
    var over = w ? {left: w.left, top: w.top, width: w.element.offsetWidth,
                    height: w.element.offsetHeight} : {left: area.left, top: 0,
                                                       width: area.width, height: area.height};
    var left = Math.min(over.left + (over.width - frame.offsetWidth) / 2,
                        area.left + area.width - frame.offsetWidth);
    var top = Math.min(over.top + (over.height - frame.offsetHeight) / 3,
                       area.height - frame.offsetHeight);
    frame.style.left = Math.round(Math.max(area.left, left)) + 'px';
    frame.style.top = Math.round(Math.max(0, top)) + 'px';
    QMWBoxes.setWindowsInert(true);
    box.buttons[0].focus();
    QMWBoxes.boxes.push(box);
    return QMWBoxes.boxes.length - 1;
  },

  qmw_async_box_wait__deps: ['$QMWBoxes'],
  qmw_async_box_wait: function(id) {
    return Asyncify.handleSleep(function(wakeUp) {
      var box = QMWBoxes.boxes[id];
      if (box.answer) return wakeUp(box.answer);
      QMW.suspend('box', wakeUp);
      QMW.waiting.box = box;
    });
  },

  qmw_box_close__deps: ['$QMWBoxes'],
  qmw_box_close: function(id) {
    var box = QMWBoxes.boxes[id];
    QMWBoxes.boxes[id] = null;
    box.layer.remove();
    if (!QMWBoxes.boxes.some(function(b) { return b; })) QMWBoxes.setWindowsInert(false);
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

  qmw_async_clipboard_read__deps: ['$QMW', '$stringToNewUTF8'],
  qmw_async_clipboard_read: function() {
    return Asyncify.handleSleep(function(wakeUp) {
      QMW.suspend('clipboard', wakeUp);
      var done = function(text) {
        QMW.resume(text === null ? 0 : stringToNewUTF8(text));
      };
      if (!navigator.clipboard) return done(null);
      navigator.clipboard.readText().then(done, function() { done(null); });
    });
  },
});
