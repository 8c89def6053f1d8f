// The web kit's page side (platform/web/kit.cpp calls these): the keypad
// drawn on a canvas at the page's device-pixel ratio, presses and keys
// taken from the page, pauses during which the page stays live.
//
// The page hands over its elements as Module.page (see page.js): keypad,
// the element that takes the keyboard and holds the canvas; canvas; faces,
// where an element for each button tells screen readers its label; console,
// shown when the keypad goes.
//
// Everything drawn is kept as a list of rectangles and texts in keypad
// pixels, so that the canvas can be drawn again at a new device-pixel ratio
// (a zoom, a move to another screen) or in other colours without asking the
// program.
//
// In forced colours (a high-contrast mode of the system) the page's own
// colours give way to the system's, and so do the keypad's: white is drawn
// as Canvas, red (the flash) as Highlight, every other colour as
// CanvasText, and a label on a Highlight face as HighlightText.

mergeInto(LibraryManager.library, {
  $WebKit: {
    page: null,
    ctx: null,
    width: 500,
    height: 700,
    scaleX: 1,
    scaleY: 1,
    items: [],
    events: [],
    resume: null,
    listening: [],
    resizer: null,
    buttons: [],
    described: false,
    shown: false,
    // The system's colours, opaque, while forced colours are on; else null.
    palette: null,

    // Keypad pixel p covers device pixels device(p) to device(p + 1) - 1.
    device: function(p, scale) {
      return Math.ceil(p * scale);
    },

    // The keypad pixel that covers device pixel d.
    keypadPixel: function(d, scale) {
      var p = Math.floor(d / scale);
      while (WebKit.device(p + 1, scale) <= d) p++;
      while (WebKit.device(p, scale) > d) p--;
      return p;
    },

    paint: function(item) {
      var ctx = WebKit.ctx, sx = WebKit.scaleX, sy = WebKit.scaleY;
      ctx.fillStyle = WebKit.palette ? WebKit.systemColor(item) : item.color;
      if (item.rect) {
        var left = WebKit.device(item.x0, sx), top = WebKit.device(item.y0, sy);
        var w = WebKit.device(item.x1 + 1, sx) - left, h = WebKit.device(item.y1 + 1, sy) - top;
        // The outline is as many device pixels wide as the scale, rounded.
        var lineX = Math.max(1, Math.round(sx)), lineY = Math.max(1, Math.round(sy));
        if (item.filled || 2 * lineX >= w || 2 * lineY >= h) {
          ctx.fillRect(left, top, w, h);
        } else {
          ctx.fillRect(left, top, w, lineY);
          ctx.fillRect(left, top + h - lineY, w, lineY);
          ctx.fillRect(left, top + lineY, lineX, h - 2 * lineY);
          ctx.fillRect(left + w - lineX, top + lineY, lineX, h - 2 * lineY);
        }
        return;
      }
      // The ink box centred on the point: half the width to the left, the
      // baseline below it by half the difference of ascent and descent.
      var m = ctx.measureText(item.text);
      var ascent = m.fontBoundingBoxAscent, descent = m.fontBoundingBoxDescent;
      ctx.fillText(item.text, Math.round(item.x * sx - m.width / 2),
                   Math.round(item.y * sy + (ascent - descent) / 2));
    },

    blank: function() {
      var ctx = WebKit.ctx;
      ctx.fillStyle = WebKit.palette ? WebKit.palette.Canvas : '#fff';
      ctx.fillRect(0, 0, ctx.canvas.width, ctx.canvas.height);
    },

    // The system colour an item is drawn in.
    systemColor: function(item) {
      var palette = WebKit.palette;
      if (WebKit.drawnIn(item, 255, 255, 255)) return palette.Canvas;
      if (item.rect) return WebKit.drawnIn(item, 255, 0, 0) ? palette.Highlight : palette.CanvasText;
      var under = WebKit.under(item);
      return under && WebKit.drawnIn(under, 255, 0, 0) ? palette.HighlightText : palette.CanvasText;
    },

    drawnIn: function(item, r, g, b) {
      return item.rgb[0] === r && item.rgb[1] === g && item.rgb[2] === b;
    },

    // The last filled rectangle drawn before a text that holds its point.
    under: function(text) {
      var items = WebKit.items, found = null;
      for (var i = 0; i < items.length && items[i] !== text; i++) {
        var r = items[i];
        if (r.rect && r.filled && r.x0 <= text.x && text.x <= r.x1 + 1 && r.y0 <= text.y && text.y <= r.y1 + 1)
          found = r;
      }
      return found;
    },

    // The system's colours as they show on the page's background (where
    // Highlight is translucent, as on Canvas), or null when forced colours
    // are off.
    systemPalette: function() {
      if (!(window.matchMedia && matchMedia('(forced-colors: active)').matches)) return null;
      var canvas = document.createElement('canvas');
      canvas.width = canvas.height = 1;
      var ctx = canvas.getContext('2d', {willReadFrequently: true}), palette = {};
      ['Canvas', 'CanvasText', 'Highlight', 'HighlightText'].forEach(function(name) {
        ctx.fillStyle = 'Canvas';
        ctx.fillRect(0, 0, 1, 1);
        ctx.fillStyle = name;
        ctx.fillRect(0, 0, 1, 1);
        var d = ctx.getImageData(0, 0, 1, 1).data;
        palette[name] = 'rgb(' + d[0] + ',' + d[1] + ',' + d[2] + ')';
      });
      return palette;
    },

    // Everything drawn again in the colours now in force: when the keypad
    // opens, and whenever forced colours are turned on or off or the
    // system's colours change.
    recolour: function() {
      WebKit.palette = WebKit.systemPalette();
      if (!WebKit.ctx) return;
      WebKit.blank();
      WebKit.items.forEach(WebKit.paint);
    },

    // The canvas as many pixels wide and high as the screen gives it: its
    // size in CSS pixels times the ratio, or what the browser says its
    // device pixels are. (At first the CSS size is taken to be the keypad's;
    // where the page is narrower, the browser's answer comes before the
    // first frame is shown.)
    fit: function(deviceWidth, deviceHeight) {
      var canvas = WebKit.page.canvas, ratio = window.devicePixelRatio || 1;
      if (deviceWidth === undefined) {
        deviceWidth = Math.round(WebKit.width * ratio);
        deviceHeight = Math.round(WebKit.height * ratio);
      } else if (deviceWidth === null) {
        var box = canvas.getBoundingClientRect();
        deviceWidth = Math.round(box.width * ratio);
        deviceHeight = Math.round(box.height * ratio);
      }
      if (!(deviceWidth > 0 && deviceHeight > 0)) return;
      if (canvas.width === deviceWidth && canvas.height === deviceHeight && WebKit.ctx) return;
      canvas.width = deviceWidth;
      canvas.height = deviceHeight;
      var ctx = WebKit.ctx = canvas.getContext('2d', {alpha: false});
      WebKit.scaleX = deviceWidth / WebKit.width;
      WebKit.scaleY = deviceHeight / WebKit.height;
      ctx.font = Math.round(12 * WebKit.scaleY) + 'px Helvetica, Arial, "Liberation Sans", sans-serif';
      WebKit.blank();
      WebKit.items.forEach(WebKit.paint);
    },

    add: function(item) {
      WebKit.items.push(item);
      WebKit.paint(item);
    },

    color: function(r, g, b) {
      return 'rgb(' + r + ',' + g + ',' + b + ')';
    },

    // A press, a key, a printable character or a button's press, as
    // kit.cpp decodes it.
    post: function(event) {
      if (WebKit.resume) {
        var resume = WebKit.resume;
        WebKit.resume = null;
        resume(event);
      } else {
        WebKit.events.push(event);
      }
    },

    onPointer: function(e) {
      if (!e.isPrimary || e.button !== 0) return;
      e.preventDefault();
      var canvas = WebKit.page.canvas, box = canvas.getBoundingClientRect();
      if (!(box.width > 0 && box.height > 0)) return;
      var dx = Math.floor((e.clientX - box.left) * canvas.width / box.width);
      var dy = Math.floor((e.clientY - box.top) * canvas.height / box.height);
      var x = WebKit.keypadPixel(dx, WebKit.scaleX), y = WebKit.keypadPixel(dy, WebKit.scaleY);
      if (x < 0 || y < 0 || x >= WebKit.width || y >= WebKit.height) return;
      WebKit.post(1 << 24 | x << 12 | y);
    },

    // In kit.cpp's order: Tab, Shift-Tab, the arrows, Enter, Space, Escape.
    keys: ['Tab', 'BackTab', 'ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown', 'Enter', ' ', 'Escape'],

    onKey: function(e) {
      if (e.ctrlKey || e.metaKey || e.altKey || e.isComposing) return;
      var name = e.key === 'Tab' && e.shiftKey ? 'BackTab' : e.key;
      var index = WebKit.keys.indexOf(name);
      if (index >= 0) {
        WebKit.post(2 << 24 | index << 8);
      } else if (e.key.length === 1 && e.key > ' ' && e.key <= '~') {
        WebKit.post(3 << 24 | e.key.charCodeAt(0));
      } else {
        return;
      }
      e.preventDefault();
    },

    // Each button as screen readers see it: an element named by its label,
    // over its face, that takes their "press" as the button's (kit.cpp
    // makes it a press at its centre).
    // Made in one go, once.
    describe: function() {
      if (WebKit.described) return;
      WebKit.described = true;
      var faces = document.createDocumentFragment(), w = WebKit.width, h = WebKit.height;
      WebKit.buttons.forEach(function(b, index) {
        var face = b.element = document.createElement('div');
        face.id = 'button-' + (index + 1);
        face.setAttribute('role', 'button');
        face.textContent = b.label;
        face.hidden = !b.box;
        if (b.box) {
          face.style.left = (100 * b.box[0] / w) + '%';
          face.style.top = (100 * b.box[1] / h) + '%';
          face.style.width = (100 * (b.box[2] + 1 - b.box[0]) / w) + '%';
          face.style.height = (100 * (b.box[3] + 1 - b.box[1]) / h) + '%';
        }
        face.addEventListener('click', function() {
          WebKit.post(4 << 24 | index);
        });
        faces.appendChild(face);
      });
      WebKit.page.faces.appendChild(faces);
    },

    // The keypad is drawn and waits: it takes presses and keys already. Once
    // the frame that shows it is out, the buttons are described and the
    // keypad takes the focus, the first time it waits.
    ready: function() {
      if (WebKit.shown) return;
      WebKit.shown = true;
      requestAnimationFrame(function() {
        setTimeout(function() {
          if (!WebKit.listening.length) return;   // pressed and closed meanwhile
          WebKit.describe();
          WebKit.page.keypad.focus({preventScroll: true});
          WebKit.state('keypad');
        }, 0);
      });
    },

    // Where the run is, for the page (page.js).
    state: function(name) {
      if (Module['onState']) Module['onState'](name);
    },

    listen: function(target, type, handler) {
      target.addEventListener(type, handler);
      WebKit.listening.push([target, type, handler]);
    },

    stopListening: function() {
      WebKit.listening.forEach(function(l) { l[0].removeEventListener(l[1], l[2]); });
      WebKit.listening = [];
      if (WebKit.resizer) WebKit.resizer.disconnect();
      WebKit.resizer = null;
    },
  },

  // Nothing listens once the program has ended.
  $WebKit__postset: 'addOnExit(function() { WebKit.stopListening(); });',

  calculator_web_probe__deps: ['$WebKit'],
  calculator_web_probe: function() {
    return typeof document !== 'undefined' && Module['page'] ? 1 : 0;
  },

  calculator_web_open__deps: ['$WebKit'],
  calculator_web_open: function(title, width, height) {
    var page = WebKit.page = Module['page'];
    WebKit.width = width;
    WebKit.height = height;
    page.keypad.setAttribute('aria-label', UTF8ToString(title));
    page.canvas.style.aspectRatio = width + ' / ' + height;
    page.canvas.style.width = width + 'px';
    page.faces.textContent = '';
    page.keypad.hidden = false;
    WebKit.fit();
    WebKit.recolour();
    if (typeof ResizeObserver !== 'undefined') {
      // The exact device pixels where the browser tells them (the CSS size
      // times the ratio, rounded, may be a pixel off), else that product.
      // A browser that emulates another screen may give its CSS size there.
      WebKit.resizer = new ResizeObserver(function(entries) {
        var e = entries[entries.length - 1], box = e.devicePixelContentBoxSize && e.devicePixelContentBoxSize[0];
        var ratio = window.devicePixelRatio || 1, css = e.contentRect;
        if (box && Math.abs(box.inlineSize - css.width * ratio) <= 1 && Math.abs(box.blockSize - css.height * ratio) <= 1)
          WebKit.fit(box.inlineSize, box.blockSize);
        else
          WebKit.fit(null);
      });
      try {
        WebKit.resizer.observe(page.canvas, {box: 'device-pixel-content-box'});
      } catch (e) {
        WebKit.resizer.observe(page.canvas);
      }
    }
    WebKit.listen(page.canvas, 'pointerdown', WebKit.onPointer);
    WebKit.listen(document, 'keydown', WebKit.onKey);
    if (window.matchMedia) {
      WebKit.listen(matchMedia('(forced-colors: active)'), 'change', WebKit.recolour);
      WebKit.listen(matchMedia('(prefers-color-scheme: dark)'), 'change', WebKit.recolour);
    }
    WebKit.buttons = [];
    WebKit.described = false;
    WebKit.shown = false;
  },

  calculator_web_button__deps: ['$WebKit'],
  calculator_web_button: function(index, label) {
    WebKit.buttons[index] = {label: UTF8ToString(label), box: null};
  },

  calculator_web_face__deps: ['$WebKit'],
  calculator_web_face: function(index, x0, y0, x1, y1) {
    if (WebKit.buttons[index]) WebKit.buttons[index].box = [x0, y0, x1, y1];
  },

  calculator_web_focus__deps: ['$WebKit'],
  calculator_web_focus: function(index) {
    WebKit.describe();
    var keypad = WebKit.page.keypad, face = WebKit.buttons[index] && WebKit.buttons[index].element;
    if (face) keypad.setAttribute('aria-activedescendant', face.id);
    else keypad.removeAttribute('aria-activedescendant');
  },

  calculator_web_close__deps: ['$WebKit'],
  calculator_web_close: function() {
    var page = WebKit.page;
    WebKit.stopListening();
    WebKit.events = [];
    WebKit.items = [];
    page.keypad.removeAttribute('aria-activedescendant');
    page.keypad.hidden = true;
    page.console.hidden = false;
    WebKit.state('dialog');
  },

  calculator_web_clear__deps: ['$WebKit'],
  calculator_web_clear: function() {
    WebKit.items = [];
    WebKit.blank();
  },

  calculator_web_rect__deps: ['$WebKit'],
  calculator_web_rect: function(x0, y0, x1, y1, r, g, b, filled) {
    WebKit.add({rect: true, x0: x0, y0: y0, x1: x1, y1: y1, filled: filled, color: WebKit.color(r, g, b), rgb: [r, g, b]});
  },

  calculator_web_text__deps: ['$WebKit'],
  calculator_web_text: function(x, y, text, r, g, b) {
    WebKit.add({rect: false, x: x, y: y, text: UTF8ToString(text), color: WebKit.color(r, g, b), rgb: [r, g, b]});
  },

  // Suspends the program until the next press or key; the first call drops
  // what came before it.
  calculator_web_input__deps: ['$WebKit'],
  calculator_web_input: function(discardEarlier) {
    return Asyncify.handleSleep(function(wakeUp) {
      if (discardEarlier) WebKit.events = [];
      if (WebKit.events.length) {
        wakeUp(WebKit.events.shift());
        return;
      }
      WebKit.resume = wakeUp;
      WebKit.ready();
    });
  },

  calculator_web_pause: function(milliseconds) {
    return Asyncify.handleSleep(function(wakeUp) {
      setTimeout(wakeUp, milliseconds);
    });
  },
});
