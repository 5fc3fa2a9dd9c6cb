#!/usr/bin/python3
"""Round trip of the focus timer's desktop notifications against a mock notification server.

Run on a private session bus (scripts/e2e/private-bus.sh). Starts python-dbusmock's notification_daemon template, runs the
program given with --app under PERCHKIT_POMODORO_TEST=2 in private HOME/XDG folders with a
one-minute break, answers the work-done notification with the start-break action and waits
for the break-done notification. A second case uses the template's default capabilities
(no "actions") and expects a notification without buttons.
"""
import argparse
import datetime
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

import dbus

BUS = 'org.freedesktop.Notifications'
PATH = '/org/freedesktop/Notifications'
MOCK = 'org.freedesktop.DBus.Mock'


def fail(message):
    print('FAIL: ' + message, flush=True)
    sys.exit(1)


def wait_for(predicate, timeout, what):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(0.05)
    fail('timed out waiting for ' + what)


class Mock:
    def __init__(self, capabilities):
        args = ['/usr/bin/python3', '-m', 'dbusmock', '--template', 'notification_daemon']
        if capabilities is not None:
            args += ['-p', json.dumps({'capabilities': capabilities})]
        self.process = subprocess.Popen(args, stdout=subprocess.DEVNULL)
        self.bus = dbus.SessionBus()
        wait_for(lambda: self.bus.name_has_owner(BUS), 60, 'the mock notification server')
        self.obj = self.bus.get_object(BUS, PATH)

    def calls(self, method):
        return [list(args) for _, args in self.obj.GetMethodCalls(method, dbus_interface=MOCK)]

    def notifications(self, title):
        return [c for c in self.calls('Notify') if str(c[3]) == title]

    def emit_action(self, notification_id, action):
        self.obj.EmitSignal(BUS, 'ActionInvoked', 'us', [dbus.UInt32(notification_id), action],
                            dbus_interface=MOCK)

    def stop(self):
        self.process.terminate()
        self.process.wait(30)
        wait_for(lambda: not self.bus.name_has_owner(BUS), 30, 'the mock to leave the bus')


class App:
    def __init__(self, command, seconds, app_level=False):
        self.root = tempfile.mkdtemp(prefix='velmora-notify-')
        env = {k: v for k, v in os.environ.items() if not k.startswith('PERCHKIT_')}
        for name, sub in (('HOME', 'home'), ('XDG_CONFIG_HOME', 'config'), ('XDG_DATA_HOME', 'data'),
                          ('XDG_CACHE_HOME', 'cache'), ('XDG_RUNTIME_DIR', 'runtime')):
            env[name] = os.path.join(self.root, sub)
            os.makedirs(env[name], mode=0o700)
        os.makedirs(os.path.join(env['XDG_CONFIG_HOME'], 'Velmora'))
        with open(os.path.join(env['XDG_CONFIG_HOME'], 'Velmora', 'defaults.json'), 'w') as f:
            json.dump({'breakMinutes': 1}, f)
        self.log = os.path.join(self.root, 'debug.log')
        env.update({'PERCHKIT_POMODORO_TEST': '2', 'PERCHKIT_DEBUG_LOG': self.log,
                    'PERCHKIT_DRIVER_SECONDS': str(seconds)})
        if not app_level:
            env['QT_QPA_PLATFORM'] = 'offscreen'
        else:
            env.pop('QT_QPA_PLATFORM', None)
        self.env = env
        self.process = subprocess.Popen(command, env=env)

    def log_text(self):
        try:
            with open(self.log, encoding='utf-8') as f:
                return f.read()
        except FileNotFoundError:
            return ''

    def logs_within(self, text, timeout):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if text in self.log_text():
                return True
            time.sleep(0.05)
        return False

    def wait_log(self, text, timeout):
        wait_for(lambda: text in self.log_text(), timeout, repr(text) + ' in the debug log')

    def seconds_between(self, first, then):
        """Seconds from the first log line holding first to the first one holding then after it."""
        lines = self.log_text().splitlines()
        start = next(i for i, line in enumerate(lines) if first in line)
        end = next(i for i, line in enumerate(lines) if i > start and then in line)
        stamp = [datetime.datetime.strptime(lines[i][:12], '%H:%M:%S.%f') for i in (start, end)]
        return (stamp[1] - stamp[0]).total_seconds() % 86400

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(30)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
                fail('the app did not quit within 30 s of SIGTERM')
        shutil.rmtree(self.root, ignore_errors=True)


def case_actions(command, app_level):
    mock = Mock('actions body')
    app = App(command, 180, app_level)
    try:
        # A loaded machine may take many seconds to start the app: the block's length is measured
        # from the app's own log, not from the start of the process.
        work = wait_for(lambda: mock.notifications('Work session done'), 60, 'the work-done notification')[0]
        app_name, replaces_id, icon, _title, body, actions, hints, _timeout = work
        if str(app_name) != 'Velmora':
            fail('app name %r' % app_name)
        if app_level:
            # Run from the build tree, where no theme lists the icon: the staged file, by its URI.
            if not str(icon).startswith('file://') or not os.path.isfile(str(icon)[len('file://'):]):
                fail('app icon %r is not the built icon file' % str(icon))
            if str(hints.get('desktop-entry', '')) != 'com.halvardon.Velmora':
                fail('desktop-entry hint %r' % str(hints.get('desktop-entry', '')))
        if str(body) != '1 session done today. Take a 1 minute short break, or keep working.':
            fail('body %r' % body)
        expected = ['default', 'Open', 'pomodoro.start-break', 'Start break', 'pomodoro.keep-working', 'Keep working']
        if [str(a) for a in actions] != expected:
            fail('actions %r' % [str(a) for a in actions])
        if not bool(hints.get('suppress-sound', False)):
            fail('no suppress-sound hint')
        if int(replaces_id) != 0:
            fail('first notification replaces %d' % replaces_id)
        app.wait_log('pomodoro: test block armed for 2.0s', 10)
        app.wait_log('pomodoro: work block done, queued shortBreak 60s, today=1', 10)
        elapsed = app.seconds_between('pomodoro: test block armed', 'pomodoro: work block done')
        if not 1.9 <= elapsed <= 8.0:
            fail('the 2 s work block lasted %.1f s' % elapsed)
        app.wait_log('driver: timer finished' if not app_level else 'overlay: expand (timer finished)', 20)

        # The first notification the mock hands out has id 1. Answer after the 0.45 s guard.
        time.sleep(0.7)
        mock.emit_action(1, 'pomodoro.start-break')
        # Starting the break clears the choice, which withdraws the work-done notification.
        wait_for(lambda: [c for c in mock.calls('CloseNotification') if int(c[0]) == 1], 20,
                 'the work-done notification to be closed')
        brk = wait_for(lambda: mock.notifications('Break over'), 120, 'the break-done notification')[0]
        if str(brk[4]) != 'Ready for another 25 minutes?':
            fail('break body %r' % brk[4])
        if [str(a) for a in brk[5]] != ['default', 'Open', 'pomodoro.start-focus', 'Start next session']:
            fail('break actions %r' % [str(a) for a in brk[5]])
        app.wait_log('pomodoro: break over, queued work 1500s, today=1', 10)

        # A click on the body asks to reveal the panel; the queued block stays.
        if app_level:
            # The finished timer left the panel open: close it first.
            subprocess.run(['xdotool', 'key', 'Escape'], check=False)
            if not app.logs_within('overlay: collapse', 5):
                subprocess.run(['xdotool', 'mousemove', '100', '850'], check=False)
                time.sleep(0.3)
                subprocess.run(['xdotool', 'click', '1'], check=False)
                app.wait_log('overlay: collapse', 20)
        time.sleep(0.6)
        mock.emit_action(2, 'default')
        app.wait_log('driver: reveal requested' if not app_level else 'overlay: expand (pomodoro banner tapped)', 20)
        # An answer to another application's notification is none of ours: nothing moves.
        before = app.log_text()
        mock.emit_action(99, 'pomodoro.start-focus')
        time.sleep(0.5)
        if 'pomodoro:' in app.log_text()[len(before):]:
            fail('a foreign notification reached the timer')
        print('actions case: ok (work block of %.1f s)' % elapsed, flush=True)
    finally:
        app.stop()
        mock.stop()


def case_plain(command, app_level):
    mock = Mock(None)
    app = App(command, 90, app_level)
    try:
        work = wait_for(lambda: mock.notifications('Work session done'), 60, 'the work-done notification')[0]
        if list(work[5]):
            fail('buttons sent to a server without actions: %r' % [str(a) for a in work[5]])
        print('plain case: ok', flush=True)
    finally:
        app.stop()
        mock.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--app', required=True, help='program to run')
    parser.add_argument('--app-level', action='store_true', help='the program is the full app with its overlay')
    args = parser.parse_args()
    command = [args.app]
    case_actions(command, args.app_level)
    case_plain(command, args.app_level)
    print('ok')


if __name__ == '__main__':
    main()
