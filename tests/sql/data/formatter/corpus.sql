-- Statements of the kinds the formatter lays out, in the shapes people write:
-- sample-schema reports, benchmark queries, dumps, hand-written scripts.

SELECT last_name AS "Last name", SALARY, job_id, DEPARTMENT_ID FROM EMPLOYEES where   LAST_NAME <> q'[Olvarin]' /* Alt quoting */ AND   SALARY > :SalBind and   JOB_ID = :JobBind order by salary, last_name desc;

select e.employee_id, e.first_name || ' ' || e.last_name as full_name, d.department_name,
       nvl(e.commission_pct, 0) * e.salary as bonus
  from employees e
  join departments d on d.department_id = e.department_id
 where e.hire_date between date '2005-01-01' and date '2007-12-31'
   and (e.job_id like 'SA\_%' escape '\' or e.salary >= 10000)
 order by d.department_name, e.last_name;

SELECT d.department_name, COUNT(*) AS headcount, ROUND(AVG(e.salary), 2) AS avg_salary
FROM departments d LEFT OUTER JOIN employees e ON e.department_id = d.department_id
GROUP BY d.department_name HAVING COUNT(*) > 5 AND AVG(e.salary) > 5000
ORDER BY headcount DESC, d.department_name;

select level, lpad(' ', 2 * (level - 1)) || last_name as org_chart, employee_id, manager_id
from employees
start with manager_id is null
connect by nocycle prior employee_id = manager_id
order siblings by last_name;

SELECT employee_id, salary FROM employees WHERE department_id = 50 FOR UPDATE OF salary NOWAIT;

select
    l_returnflag,
    l_linestatus,
    sum(l_quantity) as sum_qty,
    sum(l_extendedprice) as sum_base_price,
    sum(l_extendedprice * (1 - l_discount)) as sum_disc_price,
    sum(l_extendedprice * (1 - l_discount) * (1 + l_tax)) as sum_charge,
    avg(l_quantity) as avg_qty,
    avg(l_extendedprice) as avg_price,
    avg(l_discount) as avg_disc,
    count(*) as count_order
from
    lineitem
where
    l_shipdate <= date '1998-12-01' - interval '90' day
group by
    l_returnflag,
    l_linestatus
order by
    l_returnflag,
    l_linestatus;

select s_acctbal, s_name, n_name, p_partkey, p_mfgr, s_address, s_phone, s_comment
from part, supplier, partsupp, nation, region
where p_partkey = ps_partkey and s_suppkey = ps_suppkey and p_size = 15 and p_type like '%BRASS'
  and s_nationkey = n_nationkey and n_regionkey = r_regionkey and r_name = 'EUROPE'
  and ps_supplycost = (
    select min(ps_supplycost) from partsupp, supplier, nation, region
    where p_partkey = ps_partkey and s_suppkey = ps_suppkey and s_nationkey = n_nationkey
      and n_regionkey = r_regionkey and r_name = 'EUROPE')
order by s_acctbal desc, n_name, s_name, p_partkey;

select o_orderpriority, count(*) as order_count
from orders
where o_orderdate >= date '1993-07-01'
  and o_orderdate < date '1993-07-01' + interval '3' month
  and exists (select * from lineitem where l_orderkey = o_orderkey and l_commitdate < l_receiptdate)
group by o_orderpriority
order by o_orderpriority;

select nation, o_year, sum(amount) as sum_profit
from (
  select n_name as nation, extract(year from o_orderdate) as o_year,
         l_extendedprice * (1 - l_discount) - ps_supplycost * l_quantity as amount
  from part, supplier, lineitem, partsupp, orders, nation
  where s_suppkey = l_suppkey and ps_suppkey = l_suppkey and ps_partkey = l_partkey
    and p_partkey = l_partkey and o_orderkey = l_orderkey and s_nationkey = n_nationkey
    and p_name like '%green%'
) profit
group by nation, o_year
order by nation, o_year desc;

select c_count, count(*) as custdist
from (select c_custkey, count(o_orderkey)
      from customer left outer join orders on c_custkey = o_custkey and o_comment not like '%special%requests%'
      group by c_custkey) as c_orders (c_custkey, c_count)
group by c_count
order by custdist desc, c_count desc;

select 100.00 * sum(case when p_type like 'PROMO%' then l_extendedprice * (1 - l_discount) else 0 end)
       / sum(l_extendedprice * (1 - l_discount)) as promo_revenue
from lineitem, part
where l_partkey = p_partkey and l_shipdate >= date '1995-09-01'
  and l_shipdate < date '1995-09-01' + interval '1' month;

select sum(l_extendedprice* (1 - l_discount)) as revenue
from lineitem, part
where
  (p_partkey = l_partkey and p_brand = 'Brand#12' and p_container in ('SM CASE', 'SM BOX', 'SM PACK', 'SM PKG')
   and l_quantity >= 1 and l_quantity <= 1 + 10 and p_size between 1 and 5)
  or
  (p_partkey = l_partkey and p_brand = 'Brand#23' and p_container in ('MED BAG', 'MED BOX', 'MED PKG', 'MED PACK')
   and l_quantity >= 10 and l_quantity <= 10 + 10 and p_size between 1 and 10);

WITH RECURSIVE subordinates AS (
  SELECT employee_id, manager_id, full_name FROM staff WHERE employee_id = 2
  UNION ALL
  SELECT e.employee_id, e.manager_id, e.full_name FROM staff e INNER JOIN subordinates s ON s.employee_id = e.manager_id
)
SELECT * FROM subordinates;

with regional_sales as (
        select region, sum(amount) as total_sales
        from orders
        group by region
     ), top_regions as (
        select region
        from regional_sales
        where total_sales > (select sum(total_sales)/10 from regional_sales)
     )
select region,
       product,
       sum(quantity) as product_units,
       sum(amount) as product_sales
from orders
where region in (select region from top_regions)
group by region, product;

SELECT customer_id, CASE WHEN total > 1000 THEN 'gold' WHEN total > 500 THEN 'silver' ELSE 'bronze' END AS tier,
       CASE status WHEN 'A' THEN CASE WHEN vip = 1 THEN 'active vip' ELSE 'active' END ELSE 'inactive' END status_text
FROM customer_totals
WHERE CASE WHEN region = 'EU' THEN vat_id ELSE tax_id END IS NOT NULL AND (closed_at IS NULL OR closed_at > SYSDATE);

select a.id, b.name from alpha a natural join beta b cross join gamma g
  inner join delta d using (id) right outer join epsilon e on e.k = d.k
  full join zeta z on z.k = e.k or z.alt = e.alt;

SELECT 'a, b' AS commas_in_literal, q'{x AND y}' AS and_in_q, "Column, ""quoted""" FROM dual
UNION
SELECT 'c', q'!z OR w!', 'd' FROM dual
MINUS
SELECT 'e', 'f', 'g' FROM dual
INTERSECT
SELECT 'h', 'i', 'j' FROM dual;

select /*+ index(t idx_t_created) */ t.*, rowid from audit_trail t where created >= sysdate - 1 and action_code in (1, 2, 3);

SELECT id, -- the key
       name, /* display name */
       created_at
FROM accounts -- all of them
WHERE deleted = 0 -- live rows
  AND name <> '' /* not blank */
ORDER BY id;

select*from dual;

select* from dual;

SELECT DISTINCT ON (customer_id) customer_id, order_id, ordered_at FROM orders ORDER BY customer_id, ordered_at DESC LIMIT 100 OFFSET 20;

SELECT x FROM t WHERE a = (SELECT MAX(a) FROM t WHERE b = (SELECT MIN(b) FROM u WHERE c IN (SELECT c FROM v WHERE d = 1)));

SELECT LEFT(name, 2) AS initials, RIGHT(code, 3) FROM people WHERE LEFT(name, 1) = 'A';

select a from t where a is distinct from b and c not between 3 and 4 or d between e and f;

select count(*) filter (where amount > 0) as positive, string_agg(name, ', ' order by name) from ledger;

select json_value(doc, '$.a.b') as ab, regexp_replace(s, '\s+', ' ') from docs where doc like '%"a"%';

INSERT INTO employees (employee_id, first_name, last_name, email, hire_date, job_id, salary)
VALUES (207, 'Ann', 'O''Neil', 'AONEIL', TO_DATE('2024-01-15', 'YYYY-MM-DD'), 'IT_PROG', 6000);

insert into SIGHTINGS   (SEEN_ID, SEEN_BY, SEEN_DATETIME, SPECIES_ID, LATITUDE, LONGITUDE, NOTES, ENTRY_TIMESTAMP) values   (:SEEN_ID, :SEEN_BY, :SEEN_DATETIME, :SPECIES_ID, :LATITUDE, :LONGITUDE, :NOTES,  :ENTRY_TIMESTAMP);

insert into archive_orders (id, customer_id, total)
select id, customer_id, total from orders where ordered_at < date '2020-01-01' and status = 'closed';

INSERT INTO counters DEFAULT VALUES;

insert into t (a, b) values (1, 'x'), (2, 'y'), (3, 'z');

INSERT INTO audit (id, note) VALUES (audit_seq.nextval, q'[it's "fine", (really)]') RETURNING id INTO :new_id;

-- a comment before the statement
REM a remark line
insert into notes (body) values ('line one
line two');

UPDATE employees SET salary = salary * 1.05, commission_pct = NULL, last_updated = SYSDATE WHERE department_id IN (SELECT department_id FROM departments WHERE location_id = 1700) AND job_id <> 'AD_PRES';

update accounts a set balance = balance - :amount, version = version + 1
 where a.id = :id and a.version = :expected_version
returning balance into :new_balance;

UPDATE inventory SET qty = CASE WHEN qty > 10 THEN qty - 10 ELSE 0 END WHERE sku = 'A-100';

update t set (a, b) = (select x, y from u where u.id = t.id) where exists (select 1 from u where u.id = t.id);

DELETE FROM sessions WHERE last_seen < SYSDATE - 30 OR (user_id IS NULL AND created < SYSDATE - 1);

delete from order_lines where order_id in (select id from orders where status = 'cancelled') returning id into :ids;

delete
  from t
 where a = 1 -- keep b
   and b = 'x';

select a as "select", b as "from" from "where" where "order" = 'group by';
