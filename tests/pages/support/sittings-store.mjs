// The chamber's IndexedDB database as the page keeps it (vmrk-sadhna, version 1): tests seed
// its stores and read them back through the page, after the page has made them.
function inStore([name, action, rows]) {
  return new Promise((resolve, reject) => {
    const open = indexedDB.open('vmrk-sadhna', 1);
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const db = open.result;
      const tx = db.transaction(name, action === 'put' ? 'readwrite' : 'readonly');
      const store = tx.objectStore(name);
      let result;
      if (action === 'put') {
        for (const row of rows) store.put(row);
        result = rows.length;
      } else {
        const req = action === 'count' ? store.count() : store.getAllKeys();
        req.onsuccess = () => { result = req.result; };
      }
      tx.oncomplete = () => { db.close(); resolve(result); };
      tx.onerror = () => { db.close(); reject(tx.error); };
    };
  });
}

export const putRows = (page, store, rows) => page.evaluate(inStore, [store, 'put', rows]);
export const countRows = (page, store) => page.evaluate(inStore, [store, 'count']);
export const storedKeys = (page, store) => page.evaluate(inStore, [store, 'keys']);
