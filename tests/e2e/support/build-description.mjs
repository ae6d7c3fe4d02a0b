// What a build folder was configured as: <build>/build-description.json, which CMake writes
// (its keys are listed in tools/build_description.py). Null when the folder was never configured.
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';

export function readBuildDescription(buildDir) {
  const file = path.join(buildDir, 'build-description.json');
  return existsSync(file) ? JSON.parse(readFileSync(file, 'utf8')) : null;
}
