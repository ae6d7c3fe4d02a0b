// WebDriver commands beyond support/webdriver.mjs that the chamber tests need: a real click on
// an element (the driver moves the pointer there and presses it), a cookie for the page's site
// and a flush of the chamber's outbox.
const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

async function call(driver, method, path, body) {
  const response = await fetch(`${driver.base}/session/${driver.session}${path}`, {
    method,
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify(body ?? {}),
  });
  const answer = await response.json();
  if (!response.ok) throw new Error(`${method} ${path}: ${JSON.stringify(answer.value)}`);
  return answer.value;
}

export async function clickElement(driver, selector) {
  const found = await call(driver, 'POST', '/element', { using: 'css selector', value: selector });
  await call(driver, 'POST', `/element/${found[ELEMENT]}/click`, {});
}

// The cookie goes to the site the window shows now.
export async function addCookie(driver, { name, value, secure = true, httpOnly = true }) {
  await call(driver, 'POST', '/cookie', { cookie: { name, value, path: '/', secure, httpOnly } });
}

// Waits for the chamber's engine on the page, then lets it flush its outbox; resolves when the
// flush has settled, whichever way.
const FLUSH = `
  const done = arguments[arguments.length - 1];
  const wait = () => (window.VMRKChamber ? window.VMRKChamber.flush().then(() => done(), () => done())
    : setTimeout(wait, 100));
  wait();`;

export function flushChamber(driver) {
  return driver.executeAsync(FLUSH);
}
