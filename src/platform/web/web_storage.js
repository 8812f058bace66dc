// The program's working directory, kept in the page's settings store: a directory in memory
// whose files reach the store whenever the program flushes one to the disk (fsync), which every
// rewrite of the settings file does before it returns. The store keeps them at once and
// synchronously, so a write made while the page goes is not lost; where it refuses them (its
// storage full or blocked), the flush fails as a disk's would, and the program hears of it at
// the write that flushed. What the page's own panel saves to the store comes into the
// directory. Part of the page side of the web backend (web_loop.js).

mergeInto(LibraryManager.library, {
  $QMWStorage__deps: ['$FS', '$MEMFS', '$QMW'],
  $QMWStorage: {
    unsubscribe: null,

    mountWorkingDirectory: function() {
      var path = '/qmw260';
      FS.mkdir(path);
      var store = Module['settingsStore'];
      if (store) {
        FS.mount(QMWStorage.storeFileSystem(path, store), {}, path);
        QMWStorage.syncDirectoryFrom(path, store.load());
        QMWStorage.unsubscribe = store.subscribe(function(files) {
          QMWStorage.syncDirectoryFrom(path, files);
        }, QMW);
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
  },

  // Every flush of a file: Emscripten's own waits for the file system's syncfs and loses the
  // error it reports, so a store that refused would pass for one that kept the file. The
  // store answers at once, and its refusal is the system's failure to write (EIO).
  fd_sync__deps: ['$FS', '$SYSCALLS'],
  fd_sync: function(fd) {
    try {
      var mount = SYSCALLS.getStreamFromFD(fd).node.mount;
      var refusal = null;
      if (mount.type.syncfs) mount.type.syncfs(mount, false, function(e) { refusal = e; });
      return refusal ? {{{ cDefine('EIO') }}} : 0;
    } catch (e) {
      if (!(e instanceof FS.ErrnoError)) throw e;
      return e.errno;
    }
  },
});
