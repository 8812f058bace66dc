// The window and its controls as elements of the page: a frame with a title bar and a close
// box on the desktop element, moved by its title bar and resized by its edges, the page's own
// <button>s and <textarea>, and a <canvas> for the image control. Part of the page side of the
// web backend (web_loop.js).

mergeInto(LibraryManager.library, {
  $QMWElements__deps: ['$QMW'],
  $QMWElements: {
    topLayer: 0,  // the stacking order of the last control raised
    shownOnce: false,

    // A frame on the desktop with its title bar: the caption, and a close box that is not in
    // the tab order, as on a desktop.
    frame: function(className, parent) {
      var frame = QMW.el('div', className, parent);
      var bar = QMW.el('div', 'qmw-titlebar', frame);
      var caption = QMW.el('span', 'qmw-caption', bar);
      var close = QMW.el('button', 'qmw-close', bar);
      close.type = 'button';
      close.tabIndex = -1;
      // The title is its name for assistive technology too; the cross is only drawn.
      close.title = 'Close';
      QMW.el('span', 'qmw-close-cross', close).setAttribute('aria-hidden', 'true');
      return {element: frame, bar: bar, caption: caption, close: close};
    },

    // The desktop's view of the windows. On a desktop narrower than a window, the windows are
    // shown scaled to fit, by a factor that keeps each pixel of a drawing area a whole number
    // of device pixels where the device pixel ratio allows (two thirds on a phone of 390 CSS
    // pixels at a ratio of 3: two device pixels each); the view then follows the window
    // sideways, left being the windows' own coordinate at the desktop's left edge. Otherwise
    // the view is the desktop itself.
    view: {scale: 1, left: 0},
    dragging: false,
    desktopMargin: 8,  // CSS pixels of desktop below the lowest window it grows to hold

    // Making and placing a window and its controls changes the page many times over. The view
    // is fitted, and a drawing area's canvas laid out, once that is done: when it is next
    // needed, or else before the browser's next frame. Fitting reads the page's layout, which
    // the browser would otherwise work out anew after every change.
    viewOutdated: false,
    outdatedImages: [],
    settleRequested: false,

    // The view is to follow the windows as they are now.
    outdateView: function() {
      QMWElements.viewOutdated = true;
      QMWElements.settleSoon();
    },

    // The image control's canvas is to follow its size and its picture.
    outdateImage: function(r) {
      if (QMWElements.outdatedImages.indexOf(r) < 0) QMWElements.outdatedImages.push(r);
      QMWElements.settleSoon();
    },

    settleSoon: function() {
      if (QMWElements.settleRequested) return;
      QMWElements.settleRequested = true;
      requestAnimationFrame(function() {
        QMWElements.settleRequested = false;
        QMWElements.currentView();
        QMWElements.outdatedImages.slice().forEach(function(r) {
          if (QMW.elements.indexOf(r) >= 0) QMWElements.layOutImage(r);
        });
        QMWElements.outdatedImages = [];
      });
    },

    // The view, fitted to the windows as they are now.
    currentView: function() {
      if (QMWElements.viewOutdated) QMWElements.fitView();
      return QMWElements.view;
    },

    // The part of the desktop in view, in the windows' own coordinates; a window dragged keeps
    // its title bar within it.
    visibleArea: function() {
      var d = QMW.root.parentElement, v = QMWElements.currentView();
      return {left: v.left, width: d.clientWidth / v.scale, height: d.clientHeight / v.scale};
    },

    // Device pixels per pixel of the windows.
    pixelRatio: function() {
      return (window.devicePixelRatio || 1) * QMWElements.currentView().scale;
    },

    shownWindows: function() {
      return QMW.elements.filter(function(r) {
        return r && r.kind === 'window' && !r.element.hidden;
      });
    },

    // Fits the view to the desktop and the windows on it, and lets the desktop grow downwards
    // to hold those that begin within it. The scale and the desktop's height stay while a
    // window is dragged, so that the drag goes by the view it began in.
    fitView: function() {
      QMWElements.viewOutdated = false;
      if (QMW.ended) return;
      var desktop = QMW.root.parentElement, view = QMWElements.view;
      var windows = QMWElements.shownWindows();
      var width = desktop.clientWidth;
      var scale = view.scale;
      if (!QMWElements.dragging) {
        scale = QMWElements.fittingScale(width, Math.max.apply(null, [0].concat(
            windows.map(function(r) { return r.element.offsetWidth; }))));
      }
      var left = 0;
      if (scale < 1 && windows.length > 0) {
        var main = windows[0], shown = width / scale;
        left = Math.min(Math.max(view.left, main.left + main.element.offsetWidth - shown),
                        main.left);
        left = Math.max(0, left);
      }
      var rescaled = scale !== view.scale;
      view.scale = scale;
      view.left = left;
      var root = QMW.root.style;
      root.transform = scale === 1 ? '' : 'scale(' + scale + ') translateX(' + -left + 'px)';
      root.width = scale === 1 ? '' : (width / scale + left) + 'px';
      if (!QMWElements.dragging) {
        desktop.style.minHeight = '';
        var natural = desktop.clientHeight / scale;
        var bottom = Math.max.apply(null, [0].concat(windows.filter(function(r) {
          return r.top < natural;
        }).map(function(r) { return r.top + r.element.offsetHeight; })));
        if (bottom > natural) {
          desktop.style.minHeight = Math.ceil(bottom * scale) + QMWElements.desktopMargin + 'px';
        }
      }
      root.height = scale === 1 ? '' : desktop.clientHeight / scale + 'px';
      if (rescaled) QMWElements.layOutImages();
    },

    // The largest scale at which the widest window fits the width: a whole number of device
    // pixels per pixel where one at least fits, else the fraction that fits.
    fittingScale: function(width, widest) {
      if (widest <= width || width <= 0) return 1;
      var ratio = window.devicePixelRatio || 1;
      var devicePixels = Math.floor(ratio * width / widest);
      return devicePixels >= 1 ? devicePixels / ratio : width / widest;
    },

    // A desktop that changes its size (the browser's window, the page's layout) fits anew.
    watchDesktop: function() {
      new ResizeObserver(function() { QMWElements.fitView(); }).observe(QMW.root.parentElement);
    },

    layOutImages: function() {
      QMW.elements.forEach(function(r) { if (r && r.kind === 'image') QMWElements.layOutImage(r); });
    },

    // Moves follow the pointer in the windows' own pixels, the view's scale kept meanwhile.
    startDrag: function(w, event, onMove) {
      if (event.button !== 0) return;
      event.preventDefault();
      var handle = event.currentTarget;
      var from = {x: event.clientX, y: event.clientY, left: w.left, top: w.top,
                  width: w.width, height: w.height};
      var scale = QMWElements.currentView().scale;
      handle.setPointerCapture(event.pointerId);
      QMWElements.dragging = true;
      var move = function(e) {
        onMove((e.clientX - from.x) / scale, (e.clientY - from.y) / scale, from);
      };
      var stop = function() {
        QMWElements.dragging = false;
        QMWElements.fitView();
        handle.removeEventListener('pointermove', move);
        handle.removeEventListener('pointerup', stop);
        handle.removeEventListener('pointercancel', stop);
      };
      handle.addEventListener('pointermove', move);
      handle.addEventListener('pointerup', stop);
      handle.addEventListener('pointercancel', stop);
    },

    // The image control: the bitmap lives in a canvas of its own size, and the control's
    // canvas shows it at the device pixel ratio, nearest neighbour.

    // The 2D context of the image control's canvas or of its bitmap's, kept in the processor's
    // memory: each step of the animation puts a few pixels into the bitmap and copies them to
    // the canvas, and an engine that keeps a canvas in the graphics card's memory waits for
    // the card at every such put (ten milliseconds and more a step in WebKit, which made a run
    // of the animation four times as long as its pauses, and the page unresponsive under
    // load).
    context2d: function(canvas) {
      return canvas.getContext('2d', {willReadFrequently: true});
    },

    backgroundOf: function(element) {
      return getComputedStyle(element.parentElement).backgroundColor;
    },

    // The control's canvas at its CSS size times the device pixel ratio, painted anew.
    layOutImage: function(r) {
      var outdated = QMWElements.outdatedImages.indexOf(r);
      if (outdated >= 0) QMWElements.outdatedImages.splice(outdated, 1);
      var ratio = QMWElements.pixelRatio();
      var width = Math.max(0, Math.round(r.width * ratio));
      var height = Math.max(0, Math.round(r.height * ratio));
      if (r.element.width !== width) r.element.width = width;
      if (r.element.height !== height) r.element.height = height;
      var ctx = QMWElements.context2d(r.element);
      ctx.imageSmoothingEnabled = false;
      ctx.fillStyle = QMWElements.backgroundOf(r.element);
      ctx.fillRect(0, 0, width, height);
      return QMWElements.presentImage(r, 0, 0, r.bitmap.width, r.bitmap.height);
    },

    // Copies bitmap pixels from the bitmap's canvas to every device pixel they touch. The whole
    // bitmap is drawn through a clip, always with the same transform, so that a device pixel
    // on the border between two bitmap pixels shows the same one of them whichever rectangle
    // repaints it. With fewer device pixels than bitmap pixels (a page zoomed out), the bitmap
    // is scaled down smoothly, so that a line of one pixel stays visible, and the whole canvas
    // is repainted, since each device pixel then shows many bitmap pixels.
    presentImage: function(r, left, top, width, height) {
      if (QMWElements.outdatedImages.indexOf(r) >= 0) QMWElements.layOutImage(r);
      var canvas = r.element;
      if (r.width <= 0 || r.height <= 0 || r.bitmap.width === 0 || r.bitmap.height === 0) return 0;
      var sx = canvas.width / r.width, sy = canvas.height / r.height;
      var smooth = sx < 1 || sy < 1;
      if (smooth) {
        left = top = 0;
        width = r.bitmap.width;
        height = r.bitmap.height;
      }
      var x0 = Math.floor(left * sx), y0 = Math.floor(top * sy);
      var x1 = Math.min(Math.ceil((left + width) * sx), Math.ceil(r.bitmap.width * sx),
                        canvas.width);
      var y1 = Math.min(Math.ceil((top + height) * sy), Math.ceil(r.bitmap.height * sy),
                        canvas.height);
      if (x1 <= x0 || y1 <= y0) return 0;
      var ctx = QMWElements.context2d(canvas);
      ctx.save();
      ctx.beginPath();
      ctx.rect(x0, y0, x1 - x0, y1 - y0);
      ctx.clip();
      ctx.imageSmoothingEnabled = smooth;
      ctx.imageSmoothingQuality = 'high';
      ctx.setTransform(sx, 0, 0, sy, 0, 0);
      ctx.drawImage(r.bitmap, 0, 0);
      ctx.restore();
      return (x1 - x0) * (y1 - y0);
    },

    // The root element's text size over the browser's default; the window's text is 0.75 of
    // it (12 pixels at the default), so that it follows the text size the user chose.
    textScale: function() {
      return parseFloat(getComputedStyle(document.documentElement).fontSize) / 16;
    },

    // The text scale as last read: reading it works out the page's style, which the program's
    // windows change at every step while they are made.
    knownTextScale: 1,

    // A new text size (the browser's setting) tells every window that its scale changed.
    watchTextScale: function() {
      QMWElements.knownTextScale = QMWElements.textScale();
      var ruler = QMW.el('div', 'qmw-ruler', QMW.root);
      new ResizeObserver(function() {
        var now = QMWElements.textScale();
        if (now === QMWElements.knownTextScale) return;
        QMWElements.knownTextScale = now;
        QMW.elements.forEach(function(r, id) {
          if (r && r.kind === 'window') QMW.queue(id, QMW.SCALE_CHANGED, 0, 0);
        });
      }).observe(ruler);
    },

    // A new device pixel ratio (the page zoomed, or moved to another screen) repaints every
    // image control from its bitmap; no handler of the program is involved.
    watchDevicePixelRatio: function() {
      var query = matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
      query.addEventListener('change', function() {
        QMWElements.layOutImages();
        QMWElements.fitView();
        if (!QMW.ended) QMWElements.watchDevicePixelRatio();
      }, {once: true});
    },
  },

  qmw_window_make__deps: ['$QMWElements'],
  qmw_window_make: function() {
    var f = QMWElements.frame('qmw-window', QMW.root);
    var frame = f.element, bar = f.bar, close = f.close;
    frame.hidden = true;
    var client = QMW.el('div', 'qmw-client', frame);
    var w = {kind: 'window', element: frame, caption: f.caption, client: client, tabOrder: [],
             left: 0, top: 0, width: 0, height: 0};
    var id = QMW.add(w);
    frame.setAttribute('role', 'group');
    close.addEventListener('click', function() { QMW.queue(id, QMW.CLOSE_BOX, 0, 0); });
    // A window dragged keeps its title bar on the desktop; scaled to fit, all of it in view.
    bar.addEventListener('pointerdown', function(event) {
      if (close.contains(event.target)) return;
      QMWElements.startDrag(w, event, function(dx, dy, from) {
        var area = QMWElements.visibleArea(), scaled = QMWElements.currentView().scale < 1;
        var leftmost = scaled ? area.left : 48 - frame.offsetWidth;
        var rightmost = area.left + area.width - (scaled ? frame.offsetWidth : 48);
        var left = Math.min(Math.max(from.left + dx, leftmost), Math.max(rightmost, leftmost));
        var top = Math.min(Math.max(from.top + dy, 0), area.height - bar.offsetHeight);
        QMW.queue(id, QMW.MOVE, Math.round(left), Math.round(top));
      });
    });
    // Nor is it made larger than reaches past the desktop's edge (unless it did already).
    ['right', 'bottom', 'corner'].forEach(function(side) {
      var edge = QMW.el('div', 'qmw-edge qmw-edge-' + side, frame);
      edge.addEventListener('pointerdown', function(event) {
        QMWElements.startDrag(w, event, function(dx, dy, from) {
          var area = QMWElements.visibleArea();
          // What the frame adds to the client area (its border, its title bar).
          var frameWidth = frame.offsetWidth - w.width;
          var frameHeight = frame.offsetHeight - w.height;
          var widest = Math.max(from.width, area.left + area.width - from.left - frameWidth);
          var tallest = Math.max(from.height, area.height - from.top - frameHeight);
          QMW.queue(id, QMW.RESIZE,
                    Math.round(side === 'bottom' ? from.width : Math.min(from.width + dx, widest)),
                    Math.round(side === 'right' ? from.height :
                               Math.min(from.height + dy, tallest)));
        });
      });
    });
    frame.addEventListener('focusin', function(event) {
      if (!frame.contains(event.relatedTarget)) QMW.queue(id, QMW.ACTIVATE, 0, 0);
    });
    return id;
  },

  qmw_window_set_caption__deps: ['$QMWElements'],
  qmw_window_set_caption: function(id, caption) {
    var w = QMW.elements[id];
    w.caption.textContent = UTF8ToString(caption);
    w.element.setAttribute('aria-label', w.caption.textContent);
  },

  qmw_window_place__deps: ['$QMWElements'],
  qmw_window_place: function(id, left, top, width, height) {
    var w = QMW.elements[id];
    w.left = left;
    w.top = top;
    w.width = width;
    w.height = height;
    w.element.style.left = left + 'px';
    w.element.style.top = top + 'px';
    // The frame is as wide as its client area, however long the caption: the caption is cut.
    w.element.style.width = width + 'px';
    w.client.style.width = width + 'px';
    w.client.style.height = height + 'px';
    QMWElements.outdateView();
  },

  qmw_window_show__deps: ['$QMWElements'],
  qmw_window_show: function(id) {
    var w = QMW.elements[id];
    w.element.hidden = false;
    QMWElements.outdateView();
    var first = w.tabOrder.find(function(e) { return !e.disabled; });
    // The page is not scrolled to it: a visitor sees the page from its start.
    if (first) first.focus({preventScroll: true});
    QMW.queue(id, QMW.ACTIVATE, 0, 0);
  },

  qmw_window_set_tab_order__deps: ['$QMWElements'],
  qmw_window_set_tab_order: function(id, controls, count) {
    var w = QMW.elements[id];
    w.tabOrder = [];
    for (var i = 0; i < count; ++i) {
      var e = QMW.elements[HEAP32[(controls >> 2) + i]].element;
      // The page moves the focus in the order of the elements: through the window's controls
      // and, from its last or first, on to the rest of the page, which a window of the page
      // keeps no visitor from.
      w.client.appendChild(e);
      w.tabOrder.push(e);
    }
  },

  qmw_control_make__deps: ['$QMWElements'],
  qmw_control_make: function(window, kind) {
    var client = QMW.elements[window].client;
    var r;
    if (kind === 1) {
      r = {kind: 'button', element: QMW.el('button', 'qmw-button', client)};
      r.element.type = 'button';
    } else if (kind === 2) {
      r = {kind: 'image', element: QMW.el('canvas', 'qmw-image', client),
           bitmap: document.createElement('canvas'), width: 0, height: 0};
      r.bitmap.width = r.bitmap.height = 0;
      r.element.setAttribute('role', 'img');
    } else {
      r = {kind: 'memo', element: QMW.el('textarea', 'qmw-memo', client)};
      r.element.spellcheck = false;
    }
    var id = QMW.add(r);
    if (kind === 1) {
      r.element.addEventListener('click', function() { QMW.queue(id, QMW.CLICK, 0, 0); });
    }
    return id;
  },

  qmw_control_set_bounds__deps: ['$QMWElements'],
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
      QMWElements.outdateImage(r);
    }
  },

  qmw_control_raise__deps: ['$QMWElements'],
  qmw_control_raise: function(id) {
    QMW.elements[id].element.style.zIndex = ++QMWElements.topLayer;
  },

  qmw_control_set_accessible__deps: ['$QMWElements'],
  qmw_control_set_accessible: function(id, name, description) {
    var e = QMW.elements[id].element;
    [['aria-label', UTF8ToString(name)], ['aria-description', UTF8ToString(description)]]
        .forEach(function(a) {
          if (a[1]) e.setAttribute(a[0], a[1]); else e.removeAttribute(a[0]);
        });
  },

  qmw_text_scale__deps: ['$QMWElements'],
  qmw_text_scale: function() {
    return QMWElements.knownTextScale;
  },

  qmw_button_set_caption__deps: ['$QMWElements'],
  qmw_button_set_caption: function(id, caption) {
    QMW.elements[id].element.textContent = UTF8ToString(caption);
  },

  qmw_button_set_enabled__deps: ['$QMWElements'],
  qmw_button_set_enabled: function(id, enabled) {
    QMW.elements[id].element.disabled = !enabled;
  },

  qmw_focus__deps: ['$QMWElements'],
  qmw_focus: function(id) {
    QMW.elements[id].element.focus({preventScroll: true});
  },

  qmw_has_focus__deps: ['$QMWElements'],
  qmw_has_focus: function(id) {
    return document.activeElement === QMW.elements[id].element ? 1 : 0;
  },

  qmw_memo_set_text__deps: ['$QMWElements'],
  qmw_memo_set_text: function(id, text) {
    QMW.elements[id].element.value = UTF8ToString(text);
  },

  qmw_memo_text__deps: ['$QMW', '$stringToNewUTF8'],
  qmw_memo_text: function(id) {
    return stringToNewUTF8(QMW.elements[id].element.value);
  },

  qmw_image_set_picture__deps: ['$QMWElements'],
  qmw_image_set_picture: function(id, width, height) {
    var r = QMW.elements[id];
    r.bitmap.width = width;
    r.bitmap.height = height;
    QMWElements.outdateImage(r);
  },

  qmw_image_put__deps: ['$QMWElements'],
  qmw_image_put: function(id, rgba, left, top, width, height) {
    var r = QMW.elements[id];
    var pixels = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4),
                               width, height);
    QMWElements.context2d(r.bitmap).putImageData(pixels, left, top);
    if (!QMWElements.shownOnce) {
      // For measuring: the frame that first shows the drawing area.
      QMWElements.shownOnce = true;
      requestAnimationFrame(function() { performance.mark('qmw260-first-frame'); });
    }
    return QMWElements.presentImage(r, left, top, width, height);
  },

});
