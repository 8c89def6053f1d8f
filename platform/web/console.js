// The page's console: the program's standard input, output and error, as a
// terminal would give them.
//
// Output goes into the transcript (Module.page.transcript) as it is written,
// byte for byte, a partial last line included; standard error in a span of
// its own, and once the accuracy report is asked for (page.reportFollows),
// below the console (page.report). Input is typed on one line (Module.page.line): with the
// terminal's canonical mode on, as the dialogs read, the line can be edited
// and goes to the program, echoed, when Enter is pressed; with it off, as
// the key wait sets it, each key goes at once and is not echoed. Ctrl-D on
// an empty line is the end of input. A read waits, the program suspended,
// until there is something to give it.
//
// The terminal's modes are kept as tcgetattr and tcsetattr see them, so
// that the program finds standard input a terminal, as it does in one.

mergeInto(LibraryManager.library, {
  $WebConsole__deps: ['$WebKit'],
  $WebConsole: {
    started: false,
    // The signal pipe's descriptors, past the standard three.
    signals: 3,
    // c_iflag, c_oflag, c_cflag, c_lflag and c_cc, as Linux's terminal
    // driver starts them: ICRNL; OPOST | ONLCR; CS8 | CREAD | B38400;
    // ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN; ^C ^\ DEL ^U ^D,
    // VTIME 0, VMIN 1.
    modes: [0x100, 0x5, 0xbf, 0x803b],
    chars: [3, 28, 127, 21, 4, 0, 1],
    canonical: true,
    echo: true,
    // What was typed and not yet read: byte arrays, and null for an end of
    // input.
    typed: [],
    reading: null,
    decoders: {},

    start: function() {
      if (WebConsole.started) return;
      WebConsole.started = true;
      var line = Module['page'].line;
      line.disabled = false;
      line.addEventListener('keydown', WebConsole.onKey);
    },

    endWithMain: function() {
      if (!Asyncify.currData) return;
      var ended = function(e) {
        if (!(e instanceof ExitStatus)) throw e;
      };
      Asyncify.whenDone().then(function(status) {
        try {
          exit(status, true);
        } catch (e) {
          ended(e);
        }
      }, ended);
    },

    stop: function() {
      var line = Module['page'].line;
      line.removeEventListener('keydown', WebConsole.onKey);
      line.disabled = true;
      line.value = '';
    },

    show: function(fd, bytes) {
      var page = Module['page'];
      var decoder = WebConsole.decoders[fd] || (WebConsole.decoders[fd] = new TextDecoder());
      var text = decoder.decode(bytes, {stream: true});
      if (!text) return;
      if (fd === 2 && page.reportFollows) {
        page.report.appendChild(document.createTextNode(text));
        page.reportShown.hidden = false;
        return;
      }
      var span = document.createElement('span');
      span.className = fd === 2 ? 'err' : 'out';
      span.textContent = text;
      page.transcript.appendChild(span);
      page.console.hidden = false;
      page.line.scrollIntoView({block: 'nearest'});
    },

    echoLine: function(text) {
      var span = document.createElement('span');
      span.className = 'echo';
      span.textContent = text;
      Module['page'].transcript.appendChild(span);
    },

    onKey: function(e) {
      var line = e.target, bytes = null;
      if (!WebConsole.canonical) {
        if (e.ctrlKey || e.metaKey || e.altKey || e.isComposing) return;
        var special = {Enter: 10, Backspace: 127, Tab: 9, Escape: 27};
        if (e.key in special) bytes = new Uint8Array([special[e.key]]);
        else if (e.key.length === 1 || (e.key.length === 2 && e.key.codePointAt(0) > 0xffff))
          bytes = new TextEncoder().encode(e.key);
        else return;
        e.preventDefault();
        WebConsole.type(bytes);
        return;
      }
      // Enter ends the line; Ctrl-D gives what is typed as it stands, and
      // on an empty line the end of input.
      var end = e.key === 'Enter' && !e.isComposing ? '\n' :
                e.key === 'd' && e.ctrlKey && !e.altKey && !e.metaKey ? '' : null;
      if (end === null) return;
      e.preventDefault();
      var text = line.value + end;
      line.value = '';
      if (!text) {
        WebConsole.type(null);
        return;
      }
      if (WebConsole.echo) WebConsole.echoLine(text);
      WebConsole.type(new TextEncoder().encode(text));
    },

    // Waits until done() says it is done, or for timeout ms when that is
    // positive, then calls resume with done()'s last answer.
    wait: function(done, resume, timeout) {
      var end = function(answer) {
        WebConsole.reading = null;
        clearTimeout(timer);
        WebKit.state('dialog');
        resume(answer);
      };
      var timer = timeout > 0 ? setTimeout(function() { end(done()); }, timeout) : 0;
      WebConsole.reading = function() {
        var answer = done();
        if (answer) end(answer);
      };
      Module['page'].line.focus({preventScroll: true});
      WebKit.state(WebConsole.canonical ? 'reading' : 'key');
    },

    type: function(bytes) {
      WebConsole.typed.push(bytes);
      if (WebConsole.reading) WebConsole.reading();
    },

    // Moves what a read may take now into the buffers; false when it must
    // wait. Each piece typed is whole when it comes (a line, what Ctrl-D
    // gave, a key); in canonical mode a read takes at most one of them,
    // otherwise whatever keys are there.
    take: function(iov, iovcnt, pnum) {
      var typed = WebConsole.typed;
      if (!typed.length) return false;
      var done = 0, more = true;
      if (typed[0] === null) {
        // An end of input: one read of nothing.
        typed.shift();
        more = false;
      }
      for (var i = 0; i < iovcnt && more; i++) {
        var ptr = HEAPU32[(iov + 8 * i) >> 2], len = HEAPU32[(iov + 8 * i + 4) >> 2], filled = 0;
        while (filled < len && more) {
          var piece = typed[0], n = Math.min(len - filled, piece.length);
          HEAPU8.set(piece.subarray(0, n), ptr + filled);
          filled += n;
          if (n < piece.length) {
            typed[0] = piece.subarray(n);
          } else {
            typed.shift();
            more = !WebConsole.canonical && typed.length > 0 && typed[0] !== null;
          }
        }
        done += filled;
      }
      HEAPU32[pnum >> 2] = done;
      return true;
    },
  },

  // Nothing is typed into a program that has ended. And a main that was
  // suspended by a read or a pause returns to no caller: its status ends
  // the program when it returns (exit, the standard output flushed).
  $WebConsole__postset: 'addOnExit(WebConsole.stop); addOnPostRun(WebConsole.endWithMain);',

  // Written at once: no line buffer to flush at the end.
  fd_write__postset: '',
  fd_write__deps: ['$WebConsole'],
  fd_write: function(fd, iov, iovcnt, pnum) {
    if (fd !== 1 && fd !== 2) return {{{ cDefine('EBADF') }}};
    var done = 0;
    for (var i = 0; i < iovcnt; i++) {
      var ptr = HEAPU32[(iov + 8 * i) >> 2], len = HEAPU32[(iov + 8 * i + 4) >> 2];
      if (len) WebConsole.show(fd, HEAPU8.slice(ptr, ptr + len));
      done += len;
    }
    HEAPU32[pnum >> 2] = done;
    return 0;
  },

  fd_read__deps: ['$WebConsole'],
  fd_read: function(fd, iov, iovcnt, pnum) {
    if (fd === WebConsole.signals) return {{{ cDefine('EAGAIN') }}};
    if (fd !== 0) return {{{ cDefine('EBADF') }}};
    return Asyncify.handleSleep(function(wakeUp) {
      WebConsole.start();
      if (WebConsole.take(iov, iovcnt, pnum)) {
        wakeUp(0);
        return;
      }
      WebConsole.wait(function() { return WebConsole.take(iov, iovcnt, pnum); }, function() { wakeUp(0); });
    });
  },

  // Waits, as a terminal's poll does, until standard input has something
  // to read: a key, in the key wait's mode.
  __syscall_poll__deps: ['$WebConsole'],
  __syscall_poll: function(fds, nfds, timeout) {
    return Asyncify.handleSleep(function(wakeUp) {
      WebConsole.start();
      var ready = function() {
        var count = 0;
        for (var i = 0; i < nfds; i++) {
          var at = fds + 8 * i, fd = HEAP32[at >> 2], events = HEAP16[(at + 4) >> 1], revents = 0;
          if (fd === 0 && WebConsole.typed.length) revents = events & {{{ cDefine('POLLIN') }}};
          else if (fd === 1 || fd === 2) revents = events & {{{ cDefine('POLLOUT') }}};
          HEAP16[(at + 6) >> 1] = revents;
          if (revents) count++;
        }
        return count;
      };
      var count = ready();
      if (count || timeout === 0) {
        wakeUp(count);
        return;
      }
      WebConsole.wait(function() { return ready(); }, wakeUp, timeout);
    });
  },

  // The pipe on which the key wait hears signals: the page sends none.
  __syscall_pipe__deps: ['$WebConsole'],
  __syscall_pipe: function(fdPtr) {
    HEAP32[fdPtr >> 2] = WebConsole.signals;
    HEAP32[(fdPtr >> 2) + 1] = WebConsole.signals + 1;
    return 0;
  },

  // The page's descriptors: the three standard ones, the terminal, open
  // for reading and writing; the signal pipe, its read end not blocking;
  // none other.
  __syscall_fcntl64__deps: ['$WebConsole'],
  __syscall_fcntl64: function(fd, cmd, varargs) {
    if (fd < 0 || fd > WebConsole.signals + 1) return -{{{ cDefine('EBADF') }}};
    if (cmd !== {{{ cDefine('F_GETFL') }}}) return 0;
    return fd < 3 ? {{{ cDefine('O_RDWR') }}} :
           fd === WebConsole.signals ? {{{ cDefine('O_RDONLY') }}} | {{{ cDefine('O_NONBLOCK') }}} : {{{ cDefine('O_WRONLY') }}};
  },

  fd_close__deps: ['$WebConsole'],
  fd_close: function(fd) {
    return fd >= 0 && fd <= WebConsole.signals + 1 ? 0 : {{{ cDefine('EBADF') }}};
  },

  // The three standard descriptors are the terminal: isatty asks this.
  fd_fdstat_get: function(fd, pbuf) {
    if (fd < 0 || fd > 2) return {{{ cDefine('EBADF') }}};
    HEAPU8.fill(0, pbuf, pbuf + {{{ C_STRUCTS.__wasi_fdstat_t.__size__ }}});
    {{{ makeSetValue('pbuf', C_STRUCTS.__wasi_fdstat_t.fs_filetype, cDefine('__WASI_FILETYPE_CHARACTER_DEVICE'), 'i8') }}};
    return 0;
  },

  // The terminal's modes for tcgetattr and tcsetattr, and its size.
  __syscall_ioctl__deps: ['$WebConsole'],
  __syscall_ioctl: function(fd, op, varargs) {
    if (fd < 0 || fd > 2) return -{{{ cDefine('EBADF') }}};
    var argp = HEAP32[varargs >> 2];
    switch (op) {
      case {{{ cDefine('TCGETS') }}}: {
        for (var i = 0; i < 4; i++) HEAPU32[(argp >> 2) + i] = WebConsole.modes[i];
        HEAPU8.fill(0, argp + 16, argp + 17 + 32);
        for (var c = 0; c < WebConsole.chars.length; c++) HEAPU8[argp + 17 + c] = WebConsole.chars[c];
        return 0;
      }
      case {{{ cDefine('TCSETS') }}}:
      case {{{ cDefine('TCSETSW') }}}:
      case {{{ cDefine('TCSETSF') }}}: {
        for (var j = 0; j < 4; j++) WebConsole.modes[j] = HEAPU32[(argp >> 2) + j];
        var lflag = WebConsole.modes[3];
        WebConsole.canonical = (lflag & 2 /* ICANON */) !== 0;
        WebConsole.echo = (lflag & 8 /* ECHO */) !== 0;
        if (op === {{{ cDefine('TCSETSF') }}}) WebConsole.typed = [];
        return 0;
      }
      case {{{ cDefine('TIOCGWINSZ') }}}: {
        HEAP16[argp >> 1] = 24;
        HEAP16[(argp >> 1) + 1] = 80;
        HEAP16[(argp >> 1) + 2] = 0;
        HEAP16[(argp >> 1) + 3] = 0;
        return 0;
      }
      default:
        return -{{{ cDefine('ENOTTY') }}};
    }
  },
});
