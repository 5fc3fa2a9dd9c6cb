#!/usr/bin/python3
"""Screenshot of the focus tool in the open panel, checked by pixel probes.

Runs the app (argv[1]) on the current DISPLAY in private HOME/XDG folders with two open tasks,
the panel opened and pinned on the focus tool and a test block running, grabs the screen into
argv[2] and checks the dial (gold ring and button), the selected mode (gold title) and the
target column (white "Select" chips).
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

EPOCH_2001 = 978307200


def fail(message):
    print('FAIL: ' + message, flush=True)
    sys.exit(1)


def read_ppm(path):
    with open(path, 'rb') as f:
        data = f.read()
    parts = data.split(maxsplit=4)
    width, height = int(parts[1]), int(parts[2])
    return width, height, parts[4][-width * height * 3:]


def main():
    app, shot = sys.argv[1], sys.argv[2]
    root = tempfile.mkdtemp(prefix='velmora-focus-shot-')
    env = {k: v for k, v in os.environ.items() if not k.startswith('PERCHKIT_')}
    for name, sub in (('HOME', 'home'), ('XDG_CONFIG_HOME', 'config'), ('XDG_DATA_HOME', 'data'),
                      ('XDG_CACHE_HOME', 'cache'), ('XDG_RUNTIME_DIR', 'runtime')):
        env[name] = os.path.join(root, sub)
        os.makedirs(env[name], mode=0o700)
    env.pop('QT_QPA_PLATFORM', None)
    data = os.path.join(env['XDG_DATA_HOME'], 'Velmora')
    os.makedirs(data)
    now = time.time() - EPOCH_2001
    with open(os.path.join(data, 'tasks.json'), 'w') as f:
        json.dump([{'id': '6A1F2C3D-0000-4000-8000-000000000001', 'title': 'Draft release notes',
                    'isDone': False, 'createdAt': now - 7200},
                   {'id': '6A1F2C3D-0000-4000-8000-000000000002', 'title': 'Review the focus tool',
                    'isDone': False, 'createdAt': now - 600}], f)
    log = os.path.join(root, 'debug.log')
    env.update({'PERCHKIT_DEBUG_LOG': log, 'PERCHKIT_START_EXPANDED': '1', 'PERCHKIT_START_TAB': 'focus',
                'PERCHKIT_PIN_EXPANDED': '1', 'PERCHKIT_POMODORO_TEST': '600'})
    process = subprocess.Popen([app], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        end = time.monotonic() + 15
        while time.monotonic() < end:
            if os.path.exists(log) and 'pomodoro: test block armed' in open(log).read():
                break
            time.sleep(0.1)
        else:
            fail('the test block never started')
        time.sleep(2.5)  # the dial counts down a little; animations settle
        subprocess.run(['import', '-window', 'root', shot], check=True)
        ppm = os.path.join(root, 'shot.ppm')
        subprocess.run(['convert', shot, ppm], check=True)
    finally:
        process.terminate()
        process.wait(10)

    width, height, pixels = read_ppm(ppm)

    def rgb(x, y):
        i = (y * width + x) * 3
        return pixels[i], pixels[i + 1], pixels[i + 2]

    def count(x0, x1, y0, y1, test):
        return sum(1 for y in range(y0, y1) for x in range(x0, x1) if test(*rgb(x, y)))

    def gold(r, g, b):
        return r > 150 and g > 120 and b < 130 and r - b > 60

    def white(r, g, b):
        return r > 235 and g > 235 and b > 235

    def dark(r, g, b):
        return r < 40 and g < 40 and b < 40

    # The panel: the dark block hanging from the top centre of the white screen.
    row = 150
    xs = [x for x in range(width) if dark(*rgb(x, row))]
    if not xs:
        fail('no panel on screen')
    left, right = min(xs), max(xs)
    panel_w = right - left
    if panel_w < 600:
        fail('panel only %d px wide' % panel_w)
    bottom = max(y for y in range(height) if dark(*rgb((left + right) // 2, y)))
    third = panel_w // 3
    dial_gold = count(left, left + third, 0, bottom, gold)
    modes_gold = count(left + third, left + 2 * third, 0, bottom, gold)
    chips = count(left + 2 * third, right, 0, bottom, white)
    print('panel x %d..%d, bottom %d; gold in dial %d, gold in modes %d, white in targets %d'
          % (left, right, bottom, dial_gold, modes_gold, chips), flush=True)
    if dial_gold < 300:
        fail('no dial ring and start button in gold')
    if modes_gold < 20:
        fail('no selected mode in gold')
    if chips < 150:
        fail('no "Select" chips in the target column')
    if 'overlay: expand' not in open(log).read():
        fail('the panel never opened')
    shutil.rmtree(root, ignore_errors=True)
    print('ok')


if __name__ == '__main__':
    main()
