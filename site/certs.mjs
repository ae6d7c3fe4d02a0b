// Test certificate authority and server certificate for the reference site.
// Made with the openssl command line on first start and kept in the data folder,
// so a restarted site keeps the authority that harnesses already trust.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, writeFileSync, chmodSync } from 'node:fs';
import { join } from 'node:path';
import { randomBytes } from 'node:crypto';

const HOST_NAME = /^(?=.{1,253}$)[a-z0-9]([a-z0-9-]*[a-z0-9])?(\.[a-z0-9]([a-z0-9-]*[a-z0-9])?)*$/i;

function openssl(args, cwd) {
  execFileSync('openssl', args, { cwd, stdio: ['ignore', 'ignore', 'pipe'] });
}

// Returns { caPath, key, cert, ca } for a server answering siteHost, www.siteHost,
// localhost and 127.0.0.1.
export function ensureCertificates(dataDir, siteHost) {
  if (!HOST_NAME.test(siteHost)) throw new Error(`not a host name: ${siteHost}`);
  const dir = join(dataDir, 'tls');
  mkdirSync(dir, { recursive: true, mode: 0o700 });
  const paths = {
    caKey: join(dir, 'ca.key'),
    ca: join(dir, 'ca.pem'),
    key: join(dir, 'server.key'),
    cert: join(dir, 'server.pem'),
    stamp: join(dir, 'server.host'),
  };

  if (!existsSync(paths.caKey) || !existsSync(paths.ca)) {
    openssl(['genpkey', '-algorithm', 'EC', '-pkeyopt', 'ec_paramgen_curve:P-256', '-out', paths.caKey], dir);
    openssl(['req', '-x509', '-new', '-key', paths.caKey, '-sha256', '-days', '3650',
      '-subj', '/CN=Quellora Test Authority',
      '-addext', 'basicConstraints=critical,CA:TRUE',
      '-addext', 'keyUsage=critical,keyCertSign,cRLSign',
      '-out', paths.ca], dir);
  }

  const stampOk = existsSync(paths.stamp) && readFileSync(paths.stamp, 'utf8') === siteHost;
  if (!stampOk || !existsSync(paths.key) || !existsSync(paths.cert)) {
    const csr = join(dir, 'server.csr');
    const ext = join(dir, 'server.ext');
    writeFileSync(ext, [
      'basicConstraints=CA:FALSE',
      'keyUsage=critical,digitalSignature,keyEncipherment',
      'extendedKeyUsage=serverAuth',
      `subjectAltName=DNS:${siteHost},DNS:www.${siteHost},DNS:localhost,IP:127.0.0.1`,
      'subjectKeyIdentifier=hash',
      'authorityKeyIdentifier=keyid',
      '',
    ].join('\n'));
    openssl(['genpkey', '-algorithm', 'EC', '-pkeyopt', 'ec_paramgen_curve:P-256', '-out', paths.key], dir);
    openssl(['req', '-new', '-key', paths.key, '-subj', `/CN=${siteHost}`, '-out', csr], dir);
    // 397 days keeps browsers that cap leaf lifetimes content.
    openssl(['x509', '-req', '-in', csr, '-CA', paths.ca, '-CAkey', paths.caKey, '-set_serial',
      `0x${randomBytes(8).toString('hex')}`, '-days', '397', '-sha256', '-extfile', ext, '-out', paths.cert], dir);
    writeFileSync(paths.stamp, siteHost);
  }
  chmodSync(paths.caKey, 0o600);
  chmodSync(paths.key, 0o600);

  return {
    caPath: paths.ca,
    ca: readFileSync(paths.ca, 'utf8'),
    key: readFileSync(paths.key, 'utf8'),
    cert: readFileSync(paths.cert, 'utf8'),
  };
}
